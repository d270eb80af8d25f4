#include <sodium.h>

#include <cstdlib>

#include "update_folder.h"

namespace {
constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
}

std::string random_folder_suffix() {
    // sodium_init only fails when no random source exists; randombytes then aborts.
    if (sodium_init() < 0) std::abort();
    std::string out;
    for (int i = 0; i < 6; ++i) out += ALPHABET[randombytes_uniform(ALPHABET.size())];
    return out;
}
