/*
 * Holds one growing byte block in anonymous memory mapped from the system. reserve maps the first
 * block or grows it with mremap, always to a whole number of pages. append grows it before copying
 * when a piece does not fit. data_ and size_ form the view, and capacity_ is the mapped length
 * that munmap and mremap need. Moves hand the mapping over, so exactly one object unmaps it.
 */
#include "package_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

std::size_t whole_pages(std::size_t bytes) {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to the page size; with 4096-byte pages, 5000 bytes become 8192 and 4096 stays
    // 4096.
    return (bytes + page - 1) / page * page;
}

// Without a known length the room grows by half of what is held, at least by this much, so that
// a body of small chunks costs few remaps.
constexpr std::size_t MIN_GROWTH = 1 << 20;

}  // namespace

PackageBuffer::PackageBuffer(PackageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PackageBuffer& PackageBuffer::operator=(PackageBuffer&& other) noexcept {
    // Swapping hands this object's old mapping to `other`, whose destructor unmaps it.
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
}

PackageBuffer::~PackageBuffer() {
    if (data_) munmap(data_, capacity_);
}

Result<void> PackageBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity_) return {};
    std::size_t capacity = whole_pages(bytes);
    // MREMAP_MAYMOVE lets the block move, so any earlier view() is invalid after a growth. On
    // failure the old mapping and the members stay as they were.
    void* grown =
        data_ ? mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
              : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return std::unexpected(errno_error("no memory for the package"));
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    return {};
}

Result<void> PackageBuffer::append(std::string_view piece) {
    if (size_ + piece.size() > capacity_) {
        // Example: holding 10 MiB and given a 64 KiB piece, the new room is 10 MiB + max(64 KiB, 5
        // MiB, 1 MiB) = 15 MiB, rounded up to pages.
        auto room = reserve(size_ + std::max(piece.size(), std::max(size_ / 2, MIN_GROWTH)));
        if (!room) return room;
    }
    // With nothing held yet data_ is still null, so an empty piece must not reach memcpy.
    if (!piece.empty()) std::memcpy(data_ + size_, piece.data(), piece.size());
    size_ += piece.size();
    return {};
}
