/*
 * Hands a URL to the shell's handler for it; ShellExecuteW reports failure as a value of 32 or
 * less, which becomes an error.
 */
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>

#include "external_opener.h"
#include "wide_text_win32.h"

Result<> open_externally(std::string_view url) {
    auto wide = wide_from_utf8(url);
    auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, nullptr, wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (rc <= 32) return fail("ShellExecuteW failed with " + std::to_string(rc));
    return {};
}
