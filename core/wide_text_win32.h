// Conversions between the UTF-16 of Windows calls and the UTF-8 text of the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class Utf16Errors { Reject, Replace };

std::wstring wide_from_utf8(std::string_view text);
// With Replace each unpaired surrogate becomes U+FFFD; with Reject it yields none.
std::optional<std::string> utf8_from_wide(std::wstring_view wide, Utf16Errors errors);
