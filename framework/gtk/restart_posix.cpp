#include "restart_posix.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The process's own argument vector: NUL-separated in /proc/self/cmdline.
std::vector<std::string> own_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// An AppImage runs from a mount of itself; the file to start again is the one APPIMAGE names,
// which is also the one an update replaces. /proc/self/exe would still be the old inode.
std::string own_program() {
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage && appimage[0] == '/') return appimage;
    return "/proc/self/exe";
}

}  // namespace

void restart_program() {
    auto args = own_arguments();
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    execv(own_program().c_str(), argv.data());
    std::fprintf(stderr, "program restart failed: %s\n", std::strerror(errno));
    std::_Exit(101);
}
