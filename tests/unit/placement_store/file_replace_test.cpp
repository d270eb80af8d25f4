/*
 * Checks that replace_file writes text to a target path and leaves nothing else beside it. It
 * returns false when it cannot write, and leaves the target as it was. A successful replacement
 * also deletes the new files that killed writers left. These are named "." plus the target's file
 * name plus "." and six letters or digits. A differing count, other characters, extra dots or
 * another target's name keep a file, and so does being a directory.
 */
#include "file_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileReplace : public testing::Test {
  protected:
    void SetUp() override {
        // A random suffix gives each test its own folder, so leftovers from one run cannot be
        // counted as entries of another.
        folder = fs::temp_directory_path() /
                 ("corvel-replace-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        target = folder / ".window-state.json";
    }
    // Removes the folder and whatever the test left in it.
    void TearDown() override { fs::remove_all(folder); }
    std::string text_of(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Counts every directory entry, so a temporary file left behind shows up as a count above one.
    std::size_t entries() {
        return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    fs::path folder;
    fs::path target;
};

TEST_F(FileReplace, WritesANewFileAndReplacesAnOldOneLeavingNothingElse) {
    ASSERT_TRUE(replace_file(target, "{}"));
    EXPECT_EQ(text_of(target), "{}");
    // A 3 MiB text makes the write span more than one small buffer.
    std::string big(3 << 20, 'x');
    ASSERT_TRUE(replace_file(target, big));
    EXPECT_EQ(text_of(target), big);
    // Empty text is a valid replacement and yields an empty file, not a failure.
    ASSERT_TRUE(replace_file(target, ""));
    EXPECT_EQ(text_of(target), "");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileReplace, AFailureLeavesTheTargetAsItWasAndNoNewFile) {
    // The target is a non-empty directory, so it cannot be replaced by a file; the directory and
    // its child must survive.
    fs::create_directories(target / "in-the-way");
    EXPECT_FALSE(replace_file(target, "{}"));
    EXPECT_TRUE(fs::is_directory(target / "in-the-way"));
    EXPECT_EQ(entries(), 1u);
    // A missing parent folder also fails, creating neither the folder nor a stray file.
    EXPECT_FALSE(replace_file(folder / "missing" / "file", "{}"));
    EXPECT_EQ(entries(), 1u);
}

// What killed writers leave goes with the next replacement; names that only look alike stay.
TEST_F(FileReplace, TheNextReplacementRemovesOnlyTheTargetsAbandonedNewFiles) {
    struct Entry {
        std::string name;
        bool goes;
    };
    // Only the two six-character suffixes go; the other nine names each differ from the pattern in
    // one way.
    const std::vector<Entry> entries = {
        {"..window-state.json.AbC123", true},    {"..window-state.json.zzzzzz", true},
        {"..window-state.json.AbC12", false},    {"..window-state.json.AbC1234", false},
        {"..window-state.json.AbC-23", false},   {"..window-state.json.AbC12.", false},
        {".window-state.json.AbC123", false},    {"...window-state.json.AbC123", false},
        {"..other-state.json.AbC123", false},    {"..window-state.json.bak", false},
        {"..window-state.json.tmp123.x", false},
    };
    for (const auto& entry : entries) std::ofstream(folder / entry.name) << "partial";
    // A directory matching the pattern exactly must stay, so cleanup removes regular files only.
    fs::create_directory(folder / "..window-state.json.Dir123");

    ASSERT_TRUE(replace_file(target, "{}"));
    for (const auto& entry : entries) {
        EXPECT_EQ(!fs::exists(folder / entry.name), entry.goes) << entry.name;
    }
    EXPECT_TRUE(fs::is_directory(folder / "..window-state.json.Dir123"));
    EXPECT_EQ(text_of(target), "{}");
}

}  // namespace
