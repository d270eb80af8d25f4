#include "nonce.h"

#include <sodium.h>

#include <array>
#include <cstdlib>

std::uint64_t random_nonce() {
    // Idempotent and thread-safe; it only picks the generator implementation.
    if (sodium_init() < 0) std::abort();
    std::array<unsigned char, 8> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}
