// File helpers of the update benchmarks.
#pragma once

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <string>

inline std::string read_whole_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The updater takes keys and signatures as the base64 of their files, as the manifest has them.
inline std::string base64_of_file(const char* path) {
    std::string bytes = read_whole_file(path);
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}
