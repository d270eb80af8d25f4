// Decoding of the stored page streams.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The bytes of one complete Brotli stream; nothing when the stream is damaged,
// truncated or followed by extra bytes.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);
