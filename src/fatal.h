// Ends the process for a failure the program cannot go on from.
#pragma once

#include <string_view>

inline constexpr int FATAL_STATUS = 101;

void print_error(std::string_view text);
[[noreturn]] void exit_process(int status);
[[noreturn]] void fatal(std::string_view message);
