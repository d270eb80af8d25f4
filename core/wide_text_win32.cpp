/*
 * Converts between UTF-8 and Windows UTF-16 with two calls each: one to size the output, one to
 * fill it.
 */
#include "wide_text_win32.h"

#include <windows.h>

std::wstring wide_from_utf8(std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::optional<std::string> utf8_from_wide(std::wstring_view wide, Utf16Errors errors) {
    // A zero result signals failure below, so empty input is answered first.
    if (wide.empty()) return std::string();
    // Reject makes the conversion fail on an unpaired surrogate, which gives nullopt.
    DWORD flags = errors == Utf16Errors::Reject ? WC_ERR_INVALID_CHARS : 0;
    int n = WideCharToMultiByte(CP_UTF8, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    if (n == 0) return std::nullopt;
    std::string text(n, '\0');
    WideCharToMultiByte(CP_UTF8, flags, wide.data(), int(wide.size()), text.data(), n, nullptr,
                        nullptr);
    return text;
}
