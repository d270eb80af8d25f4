/*
 * Replaces a file on Windows by writing the new text to a randomly named hidden file beside it and
 * moving that file over the target. create_temp reserves the name with an exclusive create, and
 * write_and_flush writes, flushes and closes it. MoveFileExW then replaces the target, and a
 * failure deletes the new file. After a success, remove_abandoned_temps deletes leftover new files
 * of the same target.
 */
#include <windows.h>

#include <random>
#include <string>

#include "file_replace.h"

namespace {

constexpr std::size_t TEMP_SUFFIX_LENGTH = 6;
constexpr std::wstring_view TEMP_LETTERS =
    L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Reads GetLastError when called, so it must come straight after the failing call.
Error win32_error(std::string_view what) {
    return Error{std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")"};
}

std::wstring temp_prefix(const std::filesystem::path& target) {
    return L"." + target.filename().wstring() + L".";
}

bool is_temp_of(std::wstring_view name, std::wstring_view prefix) {
    // Example: for the target placements.json the prefix .placements.json. has 17 units, so a
    // match has 23, ending in six of TEMP_LETTERS.
    if (name.size() != prefix.size() + TEMP_SUFFIX_LENGTH || !name.starts_with(prefix)) {
        return false;
    }
    return name.substr(prefix.size()).find_first_not_of(TEMP_LETTERS) == std::wstring_view::npos;
}

// The new file is opened with no sharing and held until it is written, so that nobody else can
// take it for one a killed writer left.
Result<std::pair<HANDLE, std::wstring>> create_temp(const std::filesystem::path& target) {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, TEMP_LETTERS.size() - 1);
    // CREATE_NEW fails with ERROR_FILE_EXISTS when the random name is taken. Up to 16 names are
    // tried, and any other error ends the attempts.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::wstring name = temp_prefix(target);
        for (std::size_t i = 0; i < TEMP_SUFFIX_LENGTH; ++i) name += TEMP_LETTERS[letter(random)];
        std::wstring temp = (target.parent_path() / name).wstring();
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return std::pair{file, temp};
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return std::unexpected(win32_error("CreateFileW"));
}

Result<> write_and_flush(HANDLE file, std::string_view text) {
    Result<> done;
    while (done && !text.empty()) {
        // WriteFile takes a DWORD count, so the text goes out in pieces of at most 1 << 20 =
        // 1048576 bytes. A write reporting zero bytes ends the loop as an error.
        DWORD chunk = DWORD(std::min<std::size_t>(text.size(), 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) {
            done = std::unexpected(win32_error("WriteFile"));
        }
        text.remove_prefix(written);
    }
    if (done && !FlushFileBuffers(file)) done = std::unexpected(win32_error("FlushFileBuffers"));
    // The handle is closed on every path, so the caller never closes it.
    CloseHandle(file);
    return done;
}

// A running writer holds its new file open without sharing, so deleting it fails; a killed
// writer's handle went with it. Folders and links are left alone.
void remove_abandoned_temps(const std::filesystem::path& target) {
    auto prefix = temp_prefix(target);
    // The wildcard match is looser than the name rule, so each hit is checked again with
    // is_temp_of.
    auto pattern = (target.parent_path() / (prefix + L"*")).wstring();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        auto skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & skip) == 0 && is_temp_of(found.cFileName, prefix)) {
            // DeleteFileW's result is ignored, so a file still held by a running writer stays.
            DeleteFileW((target.parent_path() / found.cFileName).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

Result<> replace_file(const std::filesystem::path& target, std::string_view text) {
    auto created = create_temp(target);
    if (!created) return std::unexpected(created.error());
    const auto& [file, temp] = *created;
    Result<> done = write_and_flush(file, text);
    if (done && !MoveFileExW(temp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        done = std::unexpected(win32_error("MoveFileExW"));
    }
    if (!done) {
        DeleteFileW(temp.c_str());
        return done;
    }
    remove_abandoned_temps(target);
    return {};
}
