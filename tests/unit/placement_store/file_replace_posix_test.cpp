// What only a replacement by rename gives: the old file stays whole, as its own inode, until the
// new one takes its name, and a write that fails partway never touches it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "file_replace.h"

namespace fs = std::filesystem;

namespace {

class FileReplacePosix : public testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("corvel-replace-posix-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        target = folder / ".window-state.json";
        ASSERT_TRUE(replace_file(target, old_text));
    }
    void TearDown() override { fs::remove_all(folder); }
    static std::string text_of(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string read_fd(int fd) {
        std::string text(1 << 21, '\0');
        auto n = pread(fd, text.data(), text.size(), 0);
        text.resize(n < 0 ? 0 : std::size_t(n));
        return text;
    }
    std::size_t entries() const {
        return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    fs::path folder;
    fs::path target;
    const std::string old_text = std::string(1 << 20, 'o') + "end of the old file";
};

TEST_F(FileReplacePosix, TheOldFileStaysWholeAndTheNewOneIsAnotherFile) {
    int old_fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old_fd, 0);
    struct stat before {};
    ASSERT_EQ(fstat(old_fd, &before), 0);

    ASSERT_TRUE(replace_file(target, "{\"new\":true}"));
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the old file was written in place";
    EXPECT_EQ(read_fd(old_fd), old_text) << "the old file changed under its reader";
    EXPECT_EQ(text_of(target), "{\"new\":true}");
    close(old_fd);
}

// A file size limit below the new text's size makes its write fail partway (EFBIG), as a full
// disk would.
TEST_F(FileReplacePosix, AWriteThatFailsPartwayLeavesTheOldTextIntact) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto replaced = replace_file(target, std::string(64 << 10, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);

    EXPECT_FALSE(replaced);
    EXPECT_EQ(text_of(target), old_text);
    EXPECT_EQ(entries(), 1u) << "the partial new file was left behind";
}

}  // namespace
