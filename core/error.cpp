#include "error.h"

#include <cerrno>
#include <cstring>

// Reads errno when called, so call it straight after the failing call.
Error errno_error(std::string_view what) {
    return Error{std::string(what) + ": " + std::strerror(errno)};
}
