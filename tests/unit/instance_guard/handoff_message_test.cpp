/*
 * Pins down the hand-off message format passed from a later launch to the running instance.
 * encode_handoff joins the working directory and arguments with '|' and ends the message with one
 * NUL. decode_handoff reads up to the first NUL, splits at every bar and replaces ill-formed
 * UTF-8. Bars are not escaped, so a bar inside any field shifts the split; the cases record that
 * shift rather than expecting a round trip. Both suites are table-driven and each case is named by
 * its name field.
 */
#include "handoff_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// UTF-8 bytes of the replacement character that decoding puts in place of each ill-formed
// sequence.
const std::string FFFD = "\xEF\xBF\xBD";

struct EncodeCase {
    const char* name;
    std::string cwd;
    std::vector<std::string> args;
    std::string bytes;
    // Differs from cwd and args whenever a field contains a bar, as in BarInsideLinkSplitsIt.
    HandoffMessage received;  // what the running instance's handler gets
};

class HandoffEncode : public testing::TestWithParam<EncodeCase> {};

// Encoding and decoding are checked separately, because decode(encode(x)) equals x only when no
// field contains a bar.
TEST_P(HandoffEncode, SendsTheBytesAndTheReceiverSplitsThemAtEveryBar) {
    const auto& c = GetParam();
    EXPECT_EQ(encode_handoff(c.cwd, c.args), c.bytes);
    EXPECT_EQ(decode_handoff(c.bytes), c.received);
}

INSTANTIATE_TEST_SUITE_P(
    Launches, HandoffEncode,
    testing::Values(
        EncodeCase{"ProgramOnly",
                   "C:\\Work",
                   {"corvel.exe"},
                   "C:\\Work|corvel.exe\0"s,
                   {"C:\\Work", {"corvel.exe"}}},
        EncodeCase{"BarInsideLinkSplitsIt",
                   "C:\\Work",
                   {"corvel.exe", "vizuvoziv://a|b"},
                   "C:\\Work|corvel.exe|vizuvoziv://a|b\0"s,
                   {"C:\\Work", {"corvel.exe", "vizuvoziv://a", "b"}}},
        EncodeCase{"EmptyLastArgument", "W", {"prog", ""}, "W|prog|\0"s, {"W", {"prog", ""}}},
        EncodeCase{"EmptyMiddleArgument",
                   "W",
                   {"prog", "", "x"},
                   "W|prog||x\0"s,
                   {"W", {"prog", "", "x"}}},
        EncodeCase{"UnreadableWorkingDirectory", "", {"prog"}, "|prog\0"s, {"", {"prog"}}},
        EncodeCase{"BarInsideWorkingDirectory",
                   "C:\\a|b",
                   {"prog"},
                   "C:\\a|b|prog\0"s,
                   {"C:\\a", {"b", "prog"}}},
        EncodeCase{"NoArguments", "W", {}, "W\0"s, {"W", {}}},
        EncodeCase{"NonAscii",
                   "/home/Jürgen",
                   {"prog", "vizuvoziv://ø/😀"},
                   "/home/Jürgen|prog|vizuvoziv://ø/😀\0"s,
                   {"/home/Jürgen", {"prog", "vizuvoziv://ø/😀"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Decode-only cases, for bytes that encode_handoff does not produce: no NUL, several NULs, or bad
// UTF-8.
struct DecodeCase {
    const char* name;
    std::string bytes;
    HandoffMessage received;
};

class HandoffDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(HandoffDecode, ReadsUpToTheFirstNulAsLossyUtf8) {
    EXPECT_EQ(decode_handoff(GetParam().bytes), GetParam().received);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, HandoffDecode,
    testing::Values(DecodeCase{"NoBarIsAllWorkingDirectory", "just text\0"s, {"just text", {}}},
                    DecodeCase{"Empty", "", {"", {}}}, DecodeCase{"OnlyNul", "\0"s, {"", {}}},
                    DecodeCase{"LoneBar", "|\0"s, {"", {""}}},
                    DecodeCase{"TwoBars", "||\0"s, {"", {"", ""}}},
                    DecodeCase{"StopsAtFirstNul", "W|a\0|b\0"s, {"W", {"a"}}},
                    DecodeCase{"WithoutNulTakesEverything", "W|a|b"s, {"W", {"a", "b"}}},
                    DecodeCase{
                        "IllFormedBecomeReplacement", "\xFFW|a\xC3\0"s, {FFFD + "W", {"a" + FFFD}}},
                    DecodeCase{"ReplacementAroundBar", "W\xE2\x82|x\0"s, {"W" + FFFD, {"x"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
