/*
 * Checks how the updater turns the running program's arguments into installer parameters. It
 * covers escaping each argument for NSIS and for an MSI property value, the whole NSIS and msiexec
 * parameter strings for each install mode, cleaning of the current argument list, and parsing
 * install mode names. Each expectation is a literal, so the exact quoting is pinned down.
 */
#include "installer_params.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    std::string arg;
    std::string nsis;
    std::string msi;
};

TEST(InstallerParameters, EscapeEachArgument) {
    // In these cases the NSIS form is quoted when the argument is empty or holds a space, a tab or
    // a slash. A quote gets a backslash, and backslashes before a quote are doubled, so a\"b gives
    // a\\\"b. Trailing backslashes are doubled only inside quotes. The MSI form wraps a quoted
    // argument in doubled quotes and turns each inner quote into four, so a"b gives ""a""""b"". A
    // tab doesn't force quoting there. After a leading dash and an equals sign, only the value is
    // wrapped.
    const std::vector<EscapeCase> cases = {
        {"plain", "plain", "plain"},
        {"vizuvoziv://open/x?y=1", R"("vizuvoziv://open/x?y=1")", "vizuvoziv://open/x?y=1"},
        {"", R"("")", R"("""")"},
        {"a b", R"("a b")", R"(""a b"")"},
        {" ", R"(" ")", R"("" "")"},
        {"a\tb", "\"a\tb\"", "a\tb"},
        {R"(a"b)", R"(a\"b)", R"(""a""""b"")"},
        {R"(")", R"(\")", R"("""""""")"},
        {R"(a\"b)", R"(a\\\"b)", R"(""a\""""b"")"},
        {R"(a\\"b)", R"(a\\\\\"b)", R"(""a\\""""b"")"},
        {R"(C:\dir\x)", R"(C:\dir\x)", R"(C:\dir\x)"},
        {R"(ab\)", R"(ab\)", R"(ab\)"},
        {R"(a b\)", R"("a b\\")", R"(""a b\"")"},
        {R"(a b\\)", R"("a b\\\\")", R"(""a b\\"")"},
        {R"(C:\Program Files\)", R"("C:\Program Files\\")", R"(""C:\Program Files\"")"},
        {R"(x/\"y z)", R"("x/\\\"y z")", R"(""x/\""""y z"")"},
        {"-k=v", "-k=v", "-k=v"},
        {"-k=v w", R"("-k=v w")", R"(-k=""v w"")"},
        {R"(-k="v")", R"(-k=\"v\")", R"(-k=""""""v"""""")"},
        {"-a=b=c d", R"("-a=b=c d")", R"(-a=""b=c d"")"},
        {"k=v w", R"("k=v w")", R"(""k=v w"")"},
        {"-flag x", R"("-flag x")", R"(""-flag x"")"},
        {"=x y", R"("=x y")", R"(""=x y"")"},
        {"/S", R"("/S")", "/S"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nsis_escape_argument(c.arg), c.nsis) << "nsis: " << c.arg;
        EXPECT_EQ(msi_escape_argument(c.arg), c.msi) << "msi: " << c.arg;
    }
}

TEST(InstallerParameters, NsisParameterStrings) {
    using Args = std::vector<std::string>;
    // Passive adds /P /R, Quiet adds /S /R and BasicUi adds nothing. /UPDATE /ARGS always follows,
    // even with no arguments.
    EXPECT_EQ(nsis_parameters(InstallMode::Passive, {}, {}), "/P /R /UPDATE /ARGS");
    EXPECT_EQ(nsis_parameters(InstallMode::Quiet, {}, {}), "/S /R /UPDATE /ARGS");
    EXPECT_EQ(nsis_parameters(InstallMode::BasicUi, {}, {}), "/UPDATE /ARGS");
    EXPECT_EQ(nsis_parameters(InstallMode::Passive, Args{"vizuvoziv://x/y", "a b", ""}, {}),
              R"(/P /R /UPDATE /ARGS "vizuvoziv://x/y" "a b" "")");
    // The second list is appended after the arguments without escaping, so /D=C:\x stays unquoted.
    EXPECT_EQ(nsis_parameters(InstallMode::Passive, Args{"a"}, Args{"/D=C:\\x", "/NCRC"}),
              R"(/P /R /UPDATE /ARGS a /D=C:\x /NCRC)");
}

TEST(InstallerParameters, MsiParameterStrings) {
    using Args = std::vector<std::string>;
    const std::string pkg =
        R"(C:\Temp\The Corvel-0.6.0-updater-Ab3dE9\The Corvel-0.6.0-installer.msi)";
    // The package path is always quoted after /i. Extra properties come before AUTOLAUNCHAPP, and
    // LAUNCHAPPARGS is present even when empty.
    EXPECT_EQ(msi_parameters(InstallMode::Passive, pkg, {}, {}),
              "/i \"" + pkg + R"(" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
    EXPECT_EQ(msi_parameters(InstallMode::Quiet, "p.msi", {}, {}),
              R"(/i "p.msi" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
    EXPECT_EQ(msi_parameters(InstallMode::BasicUi, "p.msi", {}, {}),
              R"(/i "p.msi" /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
    EXPECT_EQ(
        msi_parameters(InstallMode::Passive, "p.msi", Args{"vizuvoziv://x/y", "a b", ""},
                       Args{"X=1"}),
        R"(/i "p.msi" /passive /promptrestart X=1 AUTOLAUNCHAPP=True LAUNCHAPPARGS="vizuvoziv://x/y ""a b"" """"")");
}

TEST(InstallerParameters, CurrentArgumentsDropTheProgramAndRepairText) {
    EXPECT_TRUE(current_arguments({}).empty());
    EXPECT_TRUE(current_arguments({"C:\\p.exe"}).empty());
    // The program path is dropped, and empty arguments are kept.
    EXPECT_EQ(current_arguments({"p", "a", "", "\xC3\xA9"}),
              (std::vector<std::string>{"a", "", "\xC3\xA9"}));
    // Each invalid byte becomes one replacement character, so the rejected three-byte sequence
    // gives three.
    EXPECT_EQ(current_arguments({"p",
                                 "a\xFF"
                                 "b",
                                 "\xC3", "\xED\xA0\x80"}),
              (std::vector<std::string>{"a\xEF\xBF\xBD"
                                        "b",
                                        "\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}));
    // A cut sequence gives one U+FFFD per byte, not one for the whole.
    EXPECT_EQ(current_arguments({"p", "\xE2\x82", "\xF0\x9F\x98z"}),
              (std::vector<std::string>{"\xEF\xBF\xBD\xEF\xBF\xBD",
                                        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"}));
}

TEST(InstallerParameters, InstallModeNames) {
    EXPECT_EQ(parse_install_mode("passive"), InstallMode::Passive);
    EXPECT_EQ(parse_install_mode("quiet"), InstallMode::Quiet);
    EXPECT_EQ(parse_install_mode("basicUi"), InstallMode::BasicUi);
    // Mode names are case-sensitive.
    EXPECT_EQ(parse_install_mode("basicui"), std::nullopt);
    EXPECT_EQ(parse_install_mode(""), std::nullopt);
}

}  // namespace
