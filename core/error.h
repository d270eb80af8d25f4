// Failures as values: every fallible operation across a module boundary returns Result<T>.
#pragma once

#include <expected>
#include <string>
#include <utility>

// What a page's command met, for the page to tell apart; other callers leave it as Failed.
enum class ErrorKind { Failed, BadArguments, Refused, NotOnThisPlatform, NotInThisRuntime };

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Failed;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected(Error{std::move(message)});
}

inline std::unexpected<Error> fail_bad_argument(std::string message) {
    return std::unexpected(Error{std::move(message), ErrorKind::BadArguments});
}

// "<what>: <strerror(errno)>", for failures of POSIX calls.
Error errno_error(std::string_view what);
