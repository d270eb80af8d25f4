/*
 * Test helpers: a unique temporary folder deleted along with its contents, whole-file reads and
 * writes in binary mode, and shell commands with POSIX single quoting.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvel-updater-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder, so path holds the name actually
    // made.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool run_command(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string shell_quote(std::string_view text) {
    std::string out = "'";
    // Each single quote becomes '\'', meaning close the quote, add an escaped quote, then reopen.
    // For example, it's gives 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
