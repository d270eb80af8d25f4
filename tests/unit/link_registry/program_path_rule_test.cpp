#include "program_path_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// final_path is the input; registered is the exact string expected back.
struct PathCase {
    const char* name;
    std::u16string final_path;
    std::u16string registered;
};

class ProgramPathRule : public testing::TestWithParam<PathCase> {};

// Equality is checked unit for unit, so case, separators and surrogates must all match.
TEST_P(ProgramPathRule, DropsTheVerbatimPrefixOnlyWhereThePathStaysTheSame) {
    EXPECT_EQ(registry_program_path(GetParam().final_path), GetParam().registered);
}

std::u16string prefixed(std::u16string path) {
    return u"\\\\?\\" + path;
}

// "C:\" (3 units), a folder of 200 and "\" (201), a name of 52 or 53 and ".exe" (4).
const std::u16string AT_LIMIT =
    u"C:\\" + std::u16string(200, u'd') + u"\\" + std::u16string(52, u'y') + u".exe";
// One unit longer than AT_LIMIT: 261 units, one past the 260 limit.
const std::u16string OVER_LIMIT =
    u"C:\\" + std::u16string(200, u'd') + u"\\" + std::u16string(53, u'y') + u".exe";
// "C:\", then a name of 251 and ".exe": 255 units, the longest one component may have.
const std::u16string LONGEST_NAME = u"C:\\" + std::u16string(251, u'n') + u".exe";
// One unit longer than LONGEST_NAME, giving a 256-unit component.
const std::u16string TOO_LONG_NAME = u"C:\\" + std::u16string(252, u'n') + u".exe";

// The device-name cases show that matching ignores case and extension ("nul.exe", "Lpt9") but
// takes whole names only: COM9 is reserved, COM10 and CONSOLE are not. Blanks and dots inside a
// name are allowed; only trailing ones keep the prefix.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramPathRule,
    testing::Values(
        PathCase{"Plain", prefixed(u"C:\\Program Files\\The Corvel\\corvel.exe"),
                 u"C:\\Program Files\\The Corvel\\corvel.exe"},
        PathCase{"LowerCaseDrive", prefixed(u"d:\\apps\\corvel.exe"), u"d:\\apps\\corvel.exe"},
        PathCase{"AlreadyPlain", u"C:\\corvel.exe", u"C:\\corvel.exe"},
        PathCase{"UncStaysVerbatim", prefixed(u"UNC\\server\\share\\corvel.exe"),
                 prefixed(u"UNC\\server\\share\\corvel.exe")},
        PathCase{"VolumeGuidStaysVerbatim", prefixed(u"Volume{1234}\\corvel.exe"),
                 prefixed(u"Volume{1234}\\corvel.exe")},
        PathCase{"DotDotComponent", prefixed(u"C:\\a\\..\\corvel.exe"),
                 prefixed(u"C:\\a\\..\\corvel.exe")},
        PathCase{"DotComponent", prefixed(u"C:\\a\\.\\corvel.exe"),
                 prefixed(u"C:\\a\\.\\corvel.exe")},
        PathCase{"EmptyComponent", prefixed(u"C:\\a\\\\corvel.exe"),
                 prefixed(u"C:\\a\\\\corvel.exe")},
        PathCase{"TrailingDot", prefixed(u"C:\\dir.\\corvel.exe"),
                 prefixed(u"C:\\dir.\\corvel.exe")},
        PathCase{"TrailingBlank", prefixed(u"C:\\dir \\corvel.exe"),
                 prefixed(u"C:\\dir \\corvel.exe")},
        PathCase{"InnerBlankAndDot", prefixed(u"C:\\my dir.v2\\corvel.exe"),
                 u"C:\\my dir.v2\\corvel.exe"},
        PathCase{"ReservedDevice", prefixed(u"C:\\CON\\corvel.exe"),
                 prefixed(u"C:\\CON\\corvel.exe")},
        PathCase{"ReservedDeviceWithExtension", prefixed(u"C:\\apps\\nul.exe"),
                 prefixed(u"C:\\apps\\nul.exe")},
        PathCase{"ReservedDeviceAnyCase", prefixed(u"C:\\Lpt9\\corvel.exe"),
                 prefixed(u"C:\\Lpt9\\corvel.exe")},
        PathCase{"Com9IsReserved", prefixed(u"C:\\com9.exe"), prefixed(u"C:\\com9.exe")},
        PathCase{"Com10IsNot", prefixed(u"C:\\COM10.exe"), u"C:\\COM10.exe"},
        PathCase{"ConsoleIsNot", prefixed(u"C:\\CONSOLE\\corvel.exe"), u"C:\\CONSOLE\\corvel.exe"},
        PathCase{"QuotationMark", prefixed(u"C:\\a\"b\\corvel.exe"),
                 prefixed(u"C:\\a\"b\\corvel.exe")},
        PathCase{"Star", prefixed(u"C:\\a*b\\corvel.exe"), prefixed(u"C:\\a*b\\corvel.exe")},
        PathCase{"Colon", prefixed(u"C:\\a:b\\corvel.exe"), prefixed(u"C:\\a:b\\corvel.exe")},
        PathCase{"Slash", prefixed(u"C:\\a/b\\corvel.exe"), prefixed(u"C:\\a/b\\corvel.exe")},
        PathCase{"AngleBrackets", prefixed(u"C:\\a<b>\\corvel.exe"),
                 prefixed(u"C:\\a<b>\\corvel.exe")},
        PathCase{"QuestionMark", prefixed(u"C:\\a?\\corvel.exe"), prefixed(u"C:\\a?\\corvel.exe")},
        PathCase{"Bar", prefixed(u"C:\\a|b\\corvel.exe"), prefixed(u"C:\\a|b\\corvel.exe")},
        PathCase{"ControlCharacter", prefixed(u"C:\\a\u0001b\\corvel.exe"),
                 prefixed(u"C:\\a\u0001b\\corvel.exe")},
        PathCase{"NameOf255Units", prefixed(LONGEST_NAME), LONGEST_NAME},
        PathCase{"NameOf256Units", prefixed(TOO_LONG_NAME), prefixed(TOO_LONG_NAME)},
        PathCase{"PathOf260Units", prefixed(AT_LIMIT), AT_LIMIT},
        PathCase{"PathOf261Units", prefixed(OVER_LIMIT), prefixed(OVER_LIMIT)},
        PathCase{"UnpairedHighSurrogate", prefixed(u"C:\\a\xD800.exe"), u"C:\\a\xFFFD.exe"},
        PathCase{"UnpairedLowSurrogateInVerbatim", prefixed(u"C:\\a\\..\\\xDC00.exe"),
                 prefixed(u"C:\\a\\..\\\xFFFD.exe")},
        PathCase{"PairedSurrogatesStay", prefixed(u"C:\\\xD83D\xDE00.exe"),
                 u"C:\\\xD83D\xDE00.exe"},
        PathCase{"NonAsciiName", prefixed(u"C:\\Benutzer\\Jürgen\\corvel.exe"),
                 u"C:\\Benutzer\\Jürgen\\corvel.exe"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
