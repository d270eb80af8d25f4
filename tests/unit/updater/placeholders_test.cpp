/*
 * Tests version percent-encoding and the substitution of the four update-URL placeholders, in both
 * the literal and the percent-encoded brace form.
 */
#include "placeholders.h"

#include <gtest/gtest.h>

namespace {

TEST(Placeholders, PercentEncodesTheVersionBytes) {
    EXPECT_EQ(percent_encode_version("0.5.0"), "0.5.0");
    EXPECT_EQ(percent_encode_version("1.0.0-rc.1+build.5"), "1.0.0-rc.1%2Bbuild.5");
    // The explicit length keeps the embedded NUL. Control bytes, 0x7F and bytes from 0x80 up come
    // out as upper-case hex, while space and the URL delimiters pass through unchanged.
    EXPECT_EQ(percent_encode_version(std::string("a\x00\x1F\x20\x7F\x80\xFF", 7)),
              "a%00%1F %7F%80%FF");
    EXPECT_EQ(percent_encode_version("%/?#"), "%/?#");
}

TEST(Placeholders, ExpandsEveryFormAndOccurrence) {
    // Fields in order are current version, target, arch and bundle type. The version is inserted
    // as given, so its %2B is not encoded a second time.
    const PlaceholderValues values{"0.5.0%2B1", "windows", "x86_64", "nsis"};
    struct Case {
        const char* in;
        const char* out;
    };
    for (const auto& c : std::vector<Case>{
             {"https://u.test/latest.json", "https://u.test/latest.json"},
             {"https://u.test/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D",
              "https://u.test/windows/x86_64/0.5.0%2B1"},
             {"https://u.test/x?v={{current_version}}&t={{target}}&b={{bundle_type}}",
              "https://u.test/x?v=0.5.0%2B1&t=windows&b=nsis"},
             {"https://u.test/%7B%7Bbundle_type%7D%7D/%7B%7Bbundle_type%7D%7D?a={{arch}}{{arch}}",
              "https://u.test/nsis/nsis?a=x86_64x86_64"},
             {"https://u.test/{{unknown}}/%7B%7Btarget%7D",
              "https://u.test/{{unknown}}/%7B%7Btarget%7D"},
         }) {
        EXPECT_EQ(expand_placeholders(c.in, values), c.out) << c.in;
    }
}

TEST(Placeholders, ReplacesEachPlaceholderInTurnInTheGivenOrder) {
    // The version value is itself a placeholder, and it ends up as "windows". So target is
    // substituted after current_version, over the already expanded text.
    const PlaceholderValues values{"{{target}}", "windows", "x86_64", "nsis"};
    EXPECT_EQ(expand_placeholders("https://u.test/?v={{current_version}}", values),
              "https://u.test/?v=windows");
}

}  // namespace
