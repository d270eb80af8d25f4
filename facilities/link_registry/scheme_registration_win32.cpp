/*
 * Registers the running program as the current user's URL-scheme handler in the Windows registry.
 * register_scheme_for_user finds the program's final path and converts it to the form
 * registry_program_path chooses. It then creates the scheme key and its DefaultIcon and
 * shell\open\command subkeys under HKEY_CURRENT_USER, setting their values in a fixed order and
 * stopping at the first failure. Key owns each open handle and closes it when it goes out of
 * scope.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "program_path_rule.h"
#include "scheme_registration.h"
#include "wide_text_win32.h"

namespace {

Error win32_error(std::string_view call, DWORD code) {
    return Error{std::string(call) + " failed with Windows error " + std::to_string(code)};
}

// The program file's final path: its module name with links resolved, in verbatim form.
Result<std::wstring> final_program_path() {
    std::vector<wchar_t> name(MAX_PATH);
    DWORD length = 0;
    // GetModuleFileNameW returns the buffer size when the name was cut short, so the buffer
    // doubles (260, 520, 1040, ...) until the name fits.
    while ((length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()))) == name.size()) {
        name.resize(name.size() * 2);
    }
    if (length == 0) return std::unexpected(win32_error("GetModuleFileNameW", GetLastError()));
    // Access 0 with FILE_FLAG_BACKUP_SEMANTICS opens the file only to query its name. Full sharing
    // keeps other users of the file unaffected.
    HANDLE file =
        CreateFileW(name.data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(win32_error("CreateFileW", GetLastError()));
    }
    std::wstring path(MAX_PATH, L'\0');
    // Flags 0 ask for the normalized path with a drive letter. When the buffer is too small, the
    // call returns the size needed including the terminating NUL, and the second call retries with
    // that size.
    DWORD needed = GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()), 0);
    if (needed >= path.size()) {
        path.resize(needed);
        needed = GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()), 0);
    }
    // Read before CloseHandle, which may overwrite the thread's last error.
    DWORD error = GetLastError();
    CloseHandle(file);
    if (needed == 0 || needed >= path.size()) {
        return std::unexpected(win32_error("GetFinalPathNameByHandleW", error));
    }
    path.resize(needed);
    return path;
}

std::wstring registry_path(const std::wstring& final_path) {
    // wchar_t is 16 bits on Windows, so copying unit by unit keeps the text unchanged.
    std::u16string in(final_path.begin(), final_path.end());
    auto out = registry_program_path(in);
    return std::wstring(out.begin(), out.end());
}

struct Key {
    HKEY handle = nullptr;
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (handle) RegCloseKey(handle);
    }
};

Result<> open_key(Key& key, const std::wstring& path) {
    LSTATUS rc =
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key.handle, nullptr);
    if (rc != ERROR_SUCCESS) return std::unexpected(win32_error("RegCreateKeyExW", DWORD(rc)));
    return {};
}

Result<> set_text(const Key& key, const wchar_t* name, const std::wstring& value) {
    // The byte count includes the terminating NUL: L"abc" gives (3 + 1) * 2 = 8 bytes.
    auto bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
    LSTATUS rc = RegSetValueExW(key.handle, name, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    if (rc != ERROR_SUCCESS) return std::unexpected(win32_error("RegSetValueExW", DWORD(rc)));
    return {};
}

}  // namespace

// The keys are declared so that they close in the order command, icon, scheme.
Result<> register_scheme_for_user(const SchemeOwner& owner, std::string_view scheme) {
    auto final_path = final_program_path();
    if (!final_path) return std::unexpected(final_path.error());
    std::wstring program = registry_path(*final_path);
    std::wstring base = L"Software\\Classes\\" + wide_from_utf8(scheme);

    Key scheme_key;
    Key icon_key;
    Key command_key;
    Result<> done = open_key(scheme_key, base);
    if (done)
        done = set_text(scheme_key, L"", L"URL:" + wide_from_utf8(owner.identifier) + L" protocol");
    // The empty "URL Protocol" value marks the key as a URL scheme.
    if (done) done = set_text(scheme_key, L"URL Protocol", L"");
    if (done) done = open_key(icon_key, base + L"\\DefaultIcon");
    if (done) done = set_text(icon_key, L"", program + L",0");
    if (done) done = open_key(command_key, base + L"\\shell\\open\\command");
    // %1 is quoted so that a link containing spaces arrives as one argument.
    if (done) done = set_text(command_key, L"", L"\"" + program + L"\" \"%1\"");
    return done;
}
