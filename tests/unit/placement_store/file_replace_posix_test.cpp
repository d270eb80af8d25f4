// What only a replacement by rename gives: the old file stays whole, as its own inode, until the
// new one takes its name, and a write that fails partway never touches it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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

// New files that writers leave beside the target: a killed writer's goes with the next
// replacement, a running writer's stays, and nothing else in the folder is touched.
class AbandonedTemps : public FileReplacePosix {
  protected:
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<std::string> temps() const {
        auto found = names();
        std::erase(found, target.filename().string());
        return found;
    }
};

// Writing past RLIMIT_FSIZE raises SIGXFSZ inside the write: with its default action the
// writer dies there, as under a kill; with the pausing handler it waits there until released.
int paused_signal = -1;
int release_signal = -1;

void pause_in_write(int) {
    int saved = errno;
    char byte = 'w';
    (void)!write(paused_signal, &byte, 1);
    (void)!read(release_signal, &byte, 1);
    errno = saved;
}

pid_t start_writer(const fs::path& target, void (*on_limit)(int)) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::signal(SIGXFSZ, on_limit);
    rlimit small{4096, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &small);
    auto replaced = replace_file(target, std::string(64 << 10, 'k'));
    _exit(replaced ? 1 : 0);
}

TEST_F(AbandonedTemps, AKilledWritersNewFileGoesWithTheNextReplacement) {
    pid_t writer = start_writer(target, SIG_DFL);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    ASSERT_EQ(temps().size(), 1u) << "the killed writer left no new file";
    EXPECT_EQ(fs::file_size(folder / temps()[0]), 4096u);
    EXPECT_EQ(text_of(target), old_text);

    ASSERT_TRUE(replace_file(target, "{}"));
    EXPECT_EQ(names(), std::vector<std::string>{target.filename().string()});
    EXPECT_EQ(text_of(target), "{}");
}

TEST_F(AbandonedTemps, ARunningWritersNewFileStays) {
    int paused[2], release[2];
    ASSERT_EQ(pipe(paused), 0);
    ASSERT_EQ(pipe(release), 0);
    paused_signal = paused[1];
    release_signal = release[0];
    pid_t writer = start_writer(target, pause_in_write);
    close(paused[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(paused[0], &byte, 1), 1) << "the writer did not reach its write";

    ASSERT_TRUE(replace_file(target, "{\"first\":true}"));
    auto during = temps();
    EXPECT_EQ(during.size(), 1u) << "the running writer's new file was removed";
    ASSERT_EQ(write(release[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the writer's failed write was not reported, status " << status;
    EXPECT_EQ(temps(), std::vector<std::string>{}) << "the writer left its new file";
    EXPECT_EQ(text_of(target), "{\"first\":true}");
    close(paused[0]);
    close(release[1]);
}

// Of the right name, but not a file a killed writer left: one another writer holds locked, a
// link (to a file elsewhere), a pipe.
TEST_F(AbandonedTemps, LockedFilesLinksAndPipesStay) {
    auto outside = folder / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "kept") << "kept";
    auto locked = folder / "..window-state.json.Lock12";
    std::ofstream(locked) << "partial";
    int lock = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    auto link = folder / "..window-state.json.Lnk123";
    fs::create_symlink(outside / "kept", link);
    auto fifo = folder / "..window-state.json.Fifo12";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    ASSERT_TRUE(replace_file(target, "{}"));
    for (const auto& path : {locked, link, fifo}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    }
    EXPECT_EQ(text_of(outside / "kept"), "kept");
    close(lock);
}

}  // namespace
