// Glob patterns over window and web-view labels, compiled once and matched many times.
// "*" matches any run of characters, "?" any one character, "[abc]" or "[a-z]" one of a set,
// "[!abc]" one character outside it, and "\" takes the next character as it stands. A pattern
// matches the whole label, byte by byte and case-sensitively.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"

enum class GlobTokenKind { Literal, AnyOne, AnyRun, Set };

struct GlobToken {
    GlobTokenKind kind = GlobTokenKind::Literal;
    unsigned char literal = 0;
    bool negated = false;
    std::vector<std::pair<unsigned char, unsigned char>> ranges;  // inclusive, for Set
};

struct GlobPattern {
    std::string source;
    std::vector<GlobToken> tokens;
};

// Fails on an unterminated or empty set and on a trailing "\".
Result<GlobPattern> compile_glob(std::string_view pattern);

bool glob_matches(const GlobPattern& pattern, std::string_view text);
