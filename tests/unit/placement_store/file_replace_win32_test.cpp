// A writer on Windows holds its new file open without sharing until it is written: a
// replacement meanwhile leaves that file alone, and removes it once the writer has gone.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <random>

#include "file_replace.h"

namespace fs = std::filesystem;

namespace {

TEST(FileReplaceWin32, ANewFileItsWriterHoldsOpenStaysUntilTheWriterHasGone) {
    auto folder = fs::temp_directory_path() /
                  ("corvel-replace-win32-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    auto target = folder / ".window-state.json";
    auto held = folder / "..window-state.json.Held12";
    HANDLE writer = CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    ASSERT_TRUE(replace_file(target, "{}"));
    EXPECT_TRUE(fs::exists(held)) << "the running writer's new file was removed";
    CloseHandle(writer);
    ASSERT_TRUE(replace_file(target, "{\"again\":true}"));
    EXPECT_FALSE(fs::exists(held)) << "the gone writer's new file was left";
    fs::remove_all(folder);
}

}  // namespace
