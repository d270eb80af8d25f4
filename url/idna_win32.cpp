// IDNA through the system's IdnToAscii (Normaliz), which maps with UTS #46 and checks
// with IDNA2008 since Windows 8.
#include <windows.h>

#include <string>

#include "idna_lookup_win32.h"

namespace url_detail {

namespace {

// IdnToAscii does not say whether a label failed for its length; longer input than a
// DNS label allows is reported as too long so that the caller can try it in parts.
constexpr int kDnsLabelLimit = 63;

}  // namespace

IdnaLookup idna_lookup_label(std::string_view utf8_label) {
    int wide_size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_label.data(),
                                        static_cast<int>(utf8_label.size()), nullptr, 0);
    if (wide_size <= 0) return {IdnaStatus::invalid, {}};
    std::wstring wide(static_cast<size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_label.data(),
                        static_cast<int>(utf8_label.size()), wide.data(), wide_size);
    int ascii_size = IdnToAscii(0, wide.data(), wide_size, nullptr, 0);
    if (ascii_size <= 0) {
        return {wide_size > kDnsLabelLimit ? IdnaStatus::too_long : IdnaStatus::invalid, {}};
    }
    std::wstring ascii(static_cast<size_t>(ascii_size), L'\0');
    if (IdnToAscii(0, wide.data(), wide_size, ascii.data(), ascii_size) <= 0) {
        return {IdnaStatus::invalid, {}};
    }
    IdnaLookup result{IdnaStatus::ok, {}};
    for (wchar_t c : ascii) {
        if (c >= 0x80) return {IdnaStatus::invalid, {}};
        result.ascii += static_cast<char>(c >= L'A' && c <= L'Z' ? c + 0x20 : c);
    }
    return result;
}

}  // namespace url_detail
