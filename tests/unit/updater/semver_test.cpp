/*
 * Tests SemVer parsing, writing back to text, and the two orderings. semver_precedence ignores
 * build metadata, while semver_compare uses it only to break ties. The helper v parses fixture
 * text and turns a failure into a non-fatal test error.
 */
#include "semver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// On a parse failure the message is reported and a default SemVer is returned, so the calling test
// keeps running and fails on its own checks.
SemVer v(const char* text) {
    auto parsed = parse_semver(text);
    EXPECT_TRUE(parsed) << text << ": " << (parsed ? "" : parsed.error().message);
    return parsed.value_or(SemVer{});
}

// The round trips include the largest 64-bit major, and leading zeros inside build identifiers and
// inside alphanumeric pre-release identifiers, all of which are legal.
TEST(SemVerParse, AcceptsAndWritesBackCanonicalText) {
    for (const char* text : {"0.5.0", "1.2.3-alpha.1", "1.2.3+build.007", "1.0.0-x-y.0+a-b.c",
                             "18446744073709551615.0.0", "1.0.0-0A.is.legal"}) {
        EXPECT_EQ(semver_text(v(text)), text);
    }
    SemVer parsed = v("10.20.30-rc.1+exp.sha.5114f85");
    EXPECT_EQ(parsed.major, 10u);
    EXPECT_EQ(parsed.minor, 20u);
    EXPECT_EQ(parsed.patch, 30u);
    EXPECT_EQ(parsed.pre_release, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(parsed.build, (std::vector<std::string>{"exp", "sha", "5114f85"}));
}

// Rejected inputs include missing or extra core parts, a v prefix, and leading zeros in numeric
// parts or numeric pre-release identifiers. Also rejected are empty identifiers, underscores,
// surrounding spaces and a major of 2^64.
TEST(SemVerParse, RejectsWhatSemVerForbids) {
    for (const char* text :
         {"",           "1",         "1.2",    "1.2.3.4", "v1.2.3",   "01.2.3",
          "1.02.3",     "1.2.03",    "1.2.3-", "1.2.3+",  "1.2.3-01", "1.2.3-a..b",
          "1.2.3+a..b", "1.2.3-a_b", " 1.2.3", "1.2.3 ",  "1.2.-3",   "18446744073709551616.0.0",
          "1.2.3-+a",   "a.b.c"}) {
        EXPECT_FALSE(parse_semver(text)) << '"' << text << '"';
    }
}

TEST(SemVerOrder, FollowsSemverOrgPrecedenceChain) {
    const std::vector<const char*> chain = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                            "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                            "1.0.0-rc.1",  "1.0.0",         "2.0.0",
                                            "2.1.0",       "2.1.1"};
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        EXPECT_EQ(semver_precedence(v(chain[i]), v(chain[i + 1])), std::strong_ordering::less)
            << chain[i] << " < " << chain[i + 1];
        EXPECT_EQ(semver_compare(v(chain[i + 1]), v(chain[i])), std::strong_ordering::greater);
    }
}

TEST(SemVerOrder, NumericPartsCompareByValueNotText) {
    EXPECT_TRUE(semver_compare(v("1.9.0"), v("1.10.0")) < 0);
    EXPECT_TRUE(semver_compare(v("1.0.0-9"), v("1.0.0-10")) < 0);
    // Both identifiers exceed the 64-bit range, yet they still compare by numeric value: the
    // 20-digit one is lower.
    EXPECT_TRUE(semver_compare(v("1.0.0-99999999999999999999"), v("1.0.0-100000000000000000000")) <
                0);
    EXPECT_TRUE(semver_compare(v("1.0.0-999"), v("1.0.0-a")) < 0);  // numeric below alphanumeric
    // 'B' is 0x42 and 'a' is 0x61, so upper case sorts first.
    EXPECT_TRUE(semver_compare(v("1.0.0-B"), v("1.0.0-a")) < 0);    // byte order
}

TEST(SemVerOrder, BuildMetadataIsOnlyTheLastTieBreak) {
    EXPECT_EQ(semver_precedence(v("1.0.0+a"), v("1.0.0+b")), std::strong_ordering::equal);
    struct Case {
        const char* lower;
        const char* higher;
    };
    // Tie-breaks shown here: no build is lowest, and numeric identifiers compare by value. Equal
    // values rank higher with more leading zeros (1 < 01 < 001), numeric ranks below alphanumeric,
    // and a longer identifier list ranks higher. Build never outweighs core or pre-release.
    for (const auto& c : std::vector<Case>{{"1.0.0", "1.0.0+0"},
                                           {"1.0.0+2", "1.0.0+10"},
                                           {"1.0.0+1", "1.0.0+01"},
                                           {"1.0.0+01", "1.0.0+001"},
                                           {"1.0.0+9", "1.0.0+a"},
                                           {"1.0.0+a", "1.0.0+a.0"},
                                           {"1.0.0+zzz", "1.0.1"},
                                           {"1.0.0-rc.1+zzz", "1.0.0"}}) {
        EXPECT_EQ(semver_compare(v(c.lower), v(c.higher)), std::strong_ordering::less)
            << c.lower << " < " << c.higher;
        EXPECT_EQ(semver_compare(v(c.higher), v(c.lower)), std::strong_ordering::greater);
    }
    EXPECT_EQ(semver_compare(v("1.0.0+a.01"), v("1.0.0+a.01")), std::strong_ordering::equal);
}

TEST(SemVerOrder, OffersAgainstTheRunningVersion) {
    const SemVer running = v("0.5.0");
    for (const char* newer : {"0.5.1", "0.6.0-beta.1", "0.5.0+1", "1.0.0"}) {
        EXPECT_TRUE(semver_compare(v(newer), running) > 0) << newer;
    }
    for (const char* not_newer : {"0.5.0", "0.5.0-rc.1", "0.4.9", "0.0.1"}) {
        EXPECT_TRUE(semver_compare(v(not_newer), running) <= 0) << not_newer;
    }
}

}  // namespace
