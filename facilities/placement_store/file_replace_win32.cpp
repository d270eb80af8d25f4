#include <windows.h>

#include <string>

#include "file_replace.h"

namespace {

Error win32_error(std::string_view what) {
    return Error{std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")"};
}

Result<> write_and_flush(const std::wstring& temp, std::string_view text) {
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(win32_error("CreateFileW"));
    Result<> done;
    while (done && !text.empty()) {
        DWORD chunk = DWORD(std::min<std::size_t>(text.size(), 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) {
            done = std::unexpected(win32_error("WriteFile"));
        }
        text.remove_prefix(written);
    }
    if (done && !FlushFileBuffers(file)) done = std::unexpected(win32_error("FlushFileBuffers"));
    CloseHandle(file);
    return done;
}

}  // namespace

Result<> replace_file(const std::filesystem::path& target, std::string_view text) {
    wchar_t temp[MAX_PATH + 1];
    if (GetTempFileNameW(target.parent_path().c_str(), L"plc", 0, temp) == 0) {
        return std::unexpected(win32_error("GetTempFileNameW"));
    }
    Result<> done = write_and_flush(temp, text);
    if (done &&
        !MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        done = std::unexpected(win32_error("MoveFileExW"));
    }
    if (!done) DeleteFileW(temp);
    return done;
}
