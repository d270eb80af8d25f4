#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <cstdint>
#include <cstdlib>

#include "update_folder.h"

namespace {

constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::uint8_t random_byte() {
    std::uint8_t byte = 0;
    if (BCryptGenRandom(nullptr, &byte, 1, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) std::abort();
    return byte;
}

}  // namespace

std::string random_folder_suffix() {
    std::string out;
    while (out.size() < 6) {
        std::uint8_t byte = random_byte();
        // Rejection keeps the 62 characters equally likely.
        if (byte < 248) out += ALPHABET[byte % ALPHABET.size()];
    }
    return out;
}
