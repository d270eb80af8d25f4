// Small helpers shared by the updater's tests: a scratch folder, files, commands.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder, removed with everything in it when the object goes away.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path path;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Runs a shell command; false when it fails.
bool run_command(const std::string& command);
// Single quotes for the shell.
std::string shell_quote(std::string_view text);
