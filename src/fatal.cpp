/*
 * Writes each message to stderr and flushes it, so it appears before exit_process ends the
 * process.
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>

void print_error(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void exit_process(int status) {
    std::exit(status);
}

void fatal(std::string_view message) {
    print_error(message);
    print_error("\n");
    exit_process(FATAL_STATUS);
}
