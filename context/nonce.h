// Nonces for the local pages' style and script elements.
#pragma once

#include <cstdint>
#include <functional>

// Draws one nonce; a test can pass a predictable one.
using NonceSource = std::function<std::uint64_t()>;

// 8 bytes from the system's cryptographic generator, read little-endian.
std::uint64_t random_nonce();
