// Failures as values: every fallible operation across a module boundary returns Result<T>.
#pragma once

#include <expected>
#include <string>
#include <utility>

struct Error {
    std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected(Error{std::move(message)});
}

// "<what>: <strerror(errno)>", for failures of POSIX calls.
Error errno_error(std::string_view what);
