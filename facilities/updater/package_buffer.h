// The downloaded package in memory: one contiguous block that grows without ever copying it.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.h"

// Anonymous memory mapped from the system and grown with mremap, which moves pages instead of
// their bytes: a body of unknown length is held once, not twice as a doubling string would.
// Only pages that were written count towards the resident size.
struct PackageBuffer {
    PackageBuffer() = default;
    PackageBuffer(PackageBuffer&& other) noexcept;
    PackageBuffer& operator=(PackageBuffer&& other) noexcept;
    PackageBuffer(const PackageBuffer&) = delete;
    PackageBuffer& operator=(const PackageBuffer&) = delete;
    ~PackageBuffer();

    // Room for at least `bytes` in all; an error when the system has no memory for it.
    [[nodiscard]] Result<void> reserve(std::size_t bytes);
    [[nodiscard]] Result<void> append(std::string_view piece);
    std::string_view view() const { return {data_, size_}; }
    std::size_t size() const { return size_; }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
