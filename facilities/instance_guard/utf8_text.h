// UTF-8 checks and lossy decoding for text that crosses from one process to another.
#pragma once

#include <string>
#include <string_view>

// The bytes with each ill-formed sequence (each maximal subpart) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);
