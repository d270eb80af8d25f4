/*
 * Checks the UTF-8 decoder and repairer. decode_utf8 reads only the first sequence of its input
 * and reports its code point, its length and whether it is well formed. repair_utf8 replaces each
 * ill-formed run with FFFD and leaves well-formed text untouched, and is_valid_utf8 must agree
 * with whether repair changed anything. A final test runs every code point through the URL
 * library's encoder and reads it back.
 */
#include "utf8_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "code_points.h"

namespace {

using namespace std::string_literals;

// The three bytes that repair writes for each ill-formed run.
const std::string FFFD = "\xEF\xBF\xBD";

struct SequenceCase {
    const char* name;
    std::string bytes;
    char32_t code_point;
    std::size_t length;  // of the sequence, or of the maximal subpart when ill-formed
    bool well_formed;
};

// Gives gtest the case's name to print for a failure instead of a dump of the struct's bytes.
void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

class Utf8Decode : public testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8Decode, ReadsTheFirstSequence) {
    const auto& c = GetParam();
    Utf8Sequence sequence = decode_utf8(c.bytes);
    EXPECT_EQ(sequence.well_formed, c.well_formed);
    EXPECT_EQ(sequence.length, c.length);
    // Code points are widened to uint32_t so that failures print as numbers.
    EXPECT_EQ(std::uint32_t{sequence.code_point}, std::uint32_t{c.code_point});
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, Utf8Decode,
    testing::Values(SequenceCase{"Nul", "\0"s, 0, 1, true},
                    SequenceCase{"LastAscii", "\x7F", 0x7F, 1, true},
                    SequenceCase{"FirstTwoByte", "\xC2\x80", 0x80, 2, true},
                    SequenceCase{"LastTwoByte", "\xDF\xBF", 0x7FF, 2, true},
                    SequenceCase{"FirstThreeByte", "\xE0\xA0\x80", 0x800, 3, true},
                    SequenceCase{"BeforeSurrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
                    SequenceCase{"AfterSurrogates", "\xEE\x80\x80", 0xE000, 3, true},
                    SequenceCase{"LastThreeByte", "\xEF\xBF\xBF", 0xFFFF, 3, true},
                    SequenceCase{"FirstFourByte", "\xF0\x90\x80\x80", 0x10000, 4, true},
                    SequenceCase{"HighestScalar", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
                    SequenceCase{"ReadsOnlyTheFirst", "\xC3\xA9z", 0xE9, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    IllFormed, Utf8Decode,
    testing::Values(SequenceCase{"OverlongC0", "\xC0\xAF", 0, 1, false},
                    SequenceCase{"OverlongC1", "\xC1\xBF", 0, 1, false},
                    SequenceCase{"OverlongE0", "\xE0\x80\xAF", 0, 1, false},
                    SequenceCase{"OverlongE0Highest", "\xE0\x9F\xBF", 0, 1, false},
                    SequenceCase{"OverlongF0", "\xF0\x8F\xBF\xBF", 0, 1, false},
                    SequenceCase{"FirstSurrogate", "\xED\xA0\x80", 0, 1, false},
                    SequenceCase{"LastSurrogate", "\xED\xBF\xBF", 0, 1, false},
                    SequenceCase{"AboveMaxF4", "\xF4\x90\x80\x80", 0, 1, false},
                    SequenceCase{"LeadF5", "\xF5\x80\x80\x80", 0, 1, false},
                    SequenceCase{"LeadFF", "\xFF", 0, 1, false},
                    SequenceCase{"LoneContinuation", "\x80", 0, 1, false},
                    SequenceCase{"LastContinuation", "\xBF\x80", 0, 1, false},
                    SequenceCase{"TwoByteCutAtEnd", "\xC3", 0, 1, false},
                    SequenceCase{"ThreeByteCutAtEnd", "\xE2\x82", 0, 2, false},
                    SequenceCase{"FourByteCutAtEnd", "\xF0\x9F\x98", 0, 3, false},
                    SequenceCase{"CutByAscii", "\xF0\x9F\x98z", 0, 3, false},
                    SequenceCase{"CutByLead", "\xE2\xC3\xA9", 0, 1, false},
                    SequenceCase{"SecondByteOutOfF4Range", "\xF4\x90", 0, 1, false},
                    SequenceCase{"ThirdByteNotContinuation", "\xF1\x80\xC0\x80", 0, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RepairCase {
    const char* name;
    std::string bytes;
    std::string text;
};

void PrintTo(const RepairCase& c, std::ostream* out) {
    *out << c.name;
}

class Utf8Repair : public testing::TestWithParam<RepairCase> {};

TEST_P(Utf8Repair, ReplacesEachMaximalSubpart) {
    const auto& c = GetParam();
    // Input that repair leaves unchanged must be reported valid, and any changed input must be
    // reported invalid.
    EXPECT_EQ(repair_utf8(c.bytes), c.text);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Repair,
    testing::Values(RepairCase{"Empty", "", ""}, RepairCase{"Ascii", "abc", "abc"},
                    RepairCase{"NulStays", "a\0b"s, "a\0b"s},
                    RepairCase{"FourByte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                    RepairCase{"Truncated3", "a\xE2\x82z", "a" + FFFD + "z"},
                    RepairCase{"Truncated4", "\xF0\x9F\x98", FFFD},
                    RepairCase{"TruncatedTwiceInARow", "\xF0\x9F\xE2\x82", FFFD + FFFD},
                    RepairCase{"Overlong2", "\xC0\xAF", FFFD + FFFD},
                    RepairCase{"OverlongC1", "\xC1\x81", FFFD + FFFD},
                    RepairCase{"Overlong3", "\xE0\x80\xAF", FFFD + FFFD + FFFD},
                    RepairCase{"Overlong3Highest", "\xE0\x9F\xBF", FFFD + FFFD + FFFD},
                    RepairCase{"Overlong4", "\xF0\x80\x80\xAF", FFFD + FFFD + FFFD + FFFD},
                    RepairCase{"Surrogate", "\xED\xA0\x80", FFFD + FFFD + FFFD},
                    RepairCase{"LastSurrogate", "\xED\xBF\xBF", FFFD + FFFD + FFFD},
                    RepairCase{"AboveMax", "\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
                    RepairCase{"LoneContinuation", "\x80\x80", FFFD + FFFD},
                    RepairCase{"BadLead", "\xF5\x80", FFFD + FFFD},
                    RepairCase{"LeadFE", "\xFE\xFF", FFFD + FFFD},
                    RepairCase{"WellFormedAfterIllFormed", "\xFF\xC3\xA9", FFFD + "\xC3\xA9"},
                    RepairCase{"ReplacementStays", FFFD, FFFD},
                    RepairCase{"HighestScalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every scalar value as the URL library writes it reads back whole; the UTF-8 form of a
// surrogate is refused at its first byte.
TEST(Utf8Decode, ReadsBackEveryCodePointTheEncoderWrites) {
    // cp is char32_t, which holds 0x110000, so the loop ends after the highest scalar without
    // wrapping around.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        std::string bytes;
        url_detail::append_utf8(bytes, cp);
        Utf8Sequence sequence = decode_utf8(bytes);
        bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        ASSERT_EQ(sequence.well_formed, !surrogate) << std::hex << std::uint32_t{cp};
        // For a well-formed value the whole encoder output must be consumed, so the length equals
        // its size of one to four bytes.
        ASSERT_EQ(sequence.length, surrogate ? 1 : bytes.size()) << std::hex << std::uint32_t{cp};
        ASSERT_EQ(std::uint32_t{sequence.code_point}, surrogate ? 0 : std::uint32_t{cp})
            << std::hex << std::uint32_t{cp};
    }
}

}  // namespace
