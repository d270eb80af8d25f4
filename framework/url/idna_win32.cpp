// UTS #46 ToASCII through the system's IdnToAscii (Normaliz), which maps with UTS #46 and
// checks with IDNA2008 since Windows 8.
#include <windows.h>

#include <climits>
#include <string>

#include "idna.h"
#include "wide_text_win32.h"

namespace url_detail {

std::optional<std::string> unicode_to_ascii(std::string_view utf8_domain) {
    std::wstring wide = wide_from_utf8(utf8_domain);
    if (wide.empty() || wide.size() > INT_MAX) return std::nullopt;
    int size = static_cast<int>(wide.size());
    int ascii_size = IdnToAscii(0, wide.data(), size, nullptr, 0);
    if (ascii_size <= 0) return std::nullopt;
    std::wstring ascii(static_cast<size_t>(ascii_size), L'\0');
    if (IdnToAscii(0, wide.data(), size, ascii.data(), ascii_size) <= 0) return std::nullopt;
    std::string out;
    for (wchar_t c : ascii) {
        if (c >= 0x80) return std::nullopt;
        out += static_cast<char>(c >= L'A' && c <= L'Z' ? c + 0x20 : c);
    }
    return out;
}

}  // namespace url_detail
