/*
 * Checks that compiled glob patterns match whole labels, compared case-sensitively and byte by
 * byte, with star, question mark, bracket ranges, negated ranges and backslash escapes. It also
 * checks that malformed patterns are refused with an error that names the pattern.
 */
#include "glob_pattern.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* pattern;
    const char* label;
    bool matches;
};

// Each row is pattern, label, expected result. The "main" rows show that a literal needs an exact,
// full-length match, so a prefix, a suffix, an extra byte or a case change fails.
const MatchCase MATCH_CASES[] = {
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "MAIN", false},
    {"main", "main2", false},
    {"main", "mainx", false},
    {"main", "mai", false},
    {"main", "", false},
    {"main", "xmain", false},
    {"*", "", true},
    {"*", "splashscreen", true},
    {"m*n", "main", true},
    {"m*n", "mainx", false},
    {"*a*b", "xaxxb", true},
    {"*a*b", "xaxxbc", false},
    {"ma?n", "main", true},
    {"ma?n", "man", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[!a-c]x", "bx", false},
    {"[!a-c]x", "dx", true},
    {"[]]", "]", true},
    {"a\\*", "a*", true},
    {"a\\*", "ab", false},
    {"w-[0-9]", "w-7", true},
    {"\xc3\xa9", "\xc3\xa9", true},
    {"?", "\xc3\xa9", false},  // bytes, not characters
};

TEST(GlobPattern, MatchesWholeLabelsByteByByte) {
    for (const auto& c : MATCH_CASES) {
        auto pattern = compile_glob(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(glob_matches(*pattern, c.label), c.matches) << c.pattern << " ~ " << c.label;
    }
}

TEST(GlobPattern, MalformedPatternsFailToCompile) {
    for (const char* bad : {"[abc", "[", "[]", "[!", "a\\", "[z-a]"}) {
        auto pattern = compile_glob(bad);
        ASSERT_FALSE(pattern) << bad;
        // The error message must quote the bad pattern itself, which the find checks for every
        // rejected case.
        EXPECT_NE(pattern.error().message.find(bad), std::string::npos);
    }
}

}  // namespace
