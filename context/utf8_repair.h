// Reading bytes as UTF-8 text the way the web does.
#pragma once

#include <string>
#include <string_view>

// The bytes with every ill-formed sequence (each maximal subpart) replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);
