#include <shellapi.h>
#include <windows.h>

#include <string>

#include "external_opener.h"

namespace {

std::wstring widen(std::string_view text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

}  // namespace

Result<> open_externally(std::string_view url) {
    auto wide = widen(url);
    auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, nullptr, wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (rc <= 32) return fail("ShellExecuteW failed with " + std::to_string(rc));
    return {};
}
