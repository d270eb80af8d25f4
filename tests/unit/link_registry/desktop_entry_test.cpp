/*
 * Tests how a scheme handler is registered on freedesktop-style systems: quoting the program for
 * the Exec key, the text of the desktop entry, its file id, the edit to mimeapps.list that makes
 * it the default, and where these files go. Pure text functions are checked against parameterised
 * tables. write_scheme_handler runs against a temporary root, and user_data_dirs against an
 * environment that is saved and restored. A write must update both the entry and mimeapps.list in
 * place, keep modes and symlinks, and leave no dot files behind.
 */
#include "desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "scheme_handler_posix.h"

namespace fs = std::filesystem;

namespace {

struct ExecCase {
    const char* name;
    std::string path;
    std::string exec;  // as written after "Exec=" in the file
};

class DesktopExec : public testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExec, QuotesTheProgramAsOneArgument) {
    EXPECT_EQ(desktop_exec_argument(GetParam().path), GetParam().exec);
}

// Inside the quotes the Exec rules escape " ` $ \ with a backslash and double %; the value is
// then a string value, whose own escaping doubles every backslash once more.
INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopExec,
    testing::Values(ExecCase{"Plain", "/usr/bin/corvel", R"("/usr/bin/corvel")"},
                    ExecCase{"Blank", "/opt/The Corvel/corvel", R"("/opt/The Corvel/corvel")"},
                    ExecCase{"ShellCharacters", "/o/a;b&c|d'e(f)*?#~<>",
                             R"("/o/a;b&c|d'e(f)*?#~<>")"},
                    ExecCase{"Quote", "/o/a\"b", R"("/o/a\\"b")"},
                    ExecCase{"Dollar", "/o/$HOME", R"("/o/\\$HOME")"},
                    ExecCase{"Backtick", "/o/`id`", R"("/o/\\`id\\`")"},
                    ExecCase{"Backslash", "/o/a\\b", R"("/o/a\\\\b")"},
                    ExecCase{"Percent", "/o/100%u", R"("/o/100%%u")"},
                    ExecCase{"Newline", "/o/a\nb", R"("/o/a\nb")"}),
    [](const auto& info) { return std::string(info.param.name); });

// The entry for a program whose path needs no escaping.
std::string entry_for(const std::string& program) {
    // Quotes the program by hand instead of through desktop_exec_argument, so it is right only for
    // paths with no character that needs escaping; %u hands one link to the program.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=The Corvel\n"
           "Exec=\"" +
           program +
           "\" %u\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "MimeType=x-scheme-handler/vizuvoziv;\n";
}

TEST(DesktopEntry, OpensLinksOfTheSchemeWithTheProgram) {
    SchemeOwner owner{"ai.bremholt.desktop", "The Corvel"};
    // The whole entry must match byte for byte, including key order and the final newline.
    EXPECT_EQ(desktop_entry_text(owner, "vizuvoziv", "/opt/corvel/corvel"),
              entry_for("/opt/corvel/corvel"));
}

TEST(DesktopEntry, FileIdNamesIdentifierAndScheme) {
    EXPECT_EQ(desktop_file_id("ai.bremholt.desktop", "vizuvoziv"),
              "ai.bremholt.desktop-vizuvoziv.desktop");
    // Schemes that are empty, hold upper case, start with a digit, or contain a slash, newline,
    // plus or blank are all refused.
    for (auto scheme : {"", "Viz", "1viz", "a/b", "a\nb", "a+b", "a b"}) {
        EXPECT_FALSE(desktop_file_id("ai.bremholt.desktop", scheme)) << scheme;
    }
}

struct MimeappsCase {
    const char* name;
    std::string before;
    std::string after;
};

class Mimeapps : public testing::TestWithParam<MimeappsCase> {};

TEST_P(Mimeapps, EditsOnlyTheSchemesDefault) {
    // Each case gives the mimeapps.list text before and after setting the scheme's default to
    // c.desktop.
    EXPECT_EQ(set_default_application(GetParam().before, "x-scheme-handler/vizuvoziv", "c.desktop"),
              GetParam().after);
}

// A missing group is appended, after a blank line if other groups exist. A new key goes at the end
// of [Default Applications], before any blank line. An existing key is rewritten in place without
// spaces around =. Later duplicates, even in a repeated group, are removed. Longer or commented
// keys are kept, and a missing final newline is added before the key.
INSTANTIATE_TEST_SUITE_P(
    Files, Mimeapps,
    testing::Values(
        MimeappsCase{"Empty", "",
                     "[Default Applications]\nx-scheme-handler/vizuvoziv=c.desktop;\n"},
        MimeappsCase{"OnlyOtherGroup", "[Added Associations]\ntext/plain=ed.desktop;\n",
                     "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n"
                     "x-scheme-handler/vizuvoziv=c.desktop;\n"},
        MimeappsCase{"AppendedToGroup",
                     "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n",
                     "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n"
                     "x-scheme-handler/vizuvoziv=c.desktop;\n"},
        MimeappsCase{"BeforeBlankLineAndNextGroup",
                     "[Default Applications]\ntext/html=f.desktop;\n\n[Added Associations]\n"
                     "x-scheme-handler/vizuvoziv=old.desktop;\n",
                     "[Default Applications]\ntext/html=f.desktop;\n"
                     "x-scheme-handler/vizuvoziv=c.desktop;\n\n[Added Associations]\n"
                     "x-scheme-handler/vizuvoziv=old.desktop;\n"},
        MimeappsCase{
            "ReplacedInPlace",
            "[Default Applications]\na/b=x.desktop;\nx-scheme-handler/vizuvoziv = old.desktop;\n"
            "c/d=y.desktop;\n",
            "[Default Applications]\na/b=x.desktop;\nx-scheme-handler/vizuvoziv=c.desktop;\n"
            "c/d=y.desktop;\n"},
        MimeappsCase{"DuplicatesDropped",
                     "[Default Applications]\nx-scheme-handler/vizuvoziv=a.desktop;\n"
                     "[Default Applications]\nx-scheme-handler/vizuvoziv=b.desktop;\nz=1\n",
                     "[Default Applications]\nx-scheme-handler/vizuvoziv=c.desktop;\n"
                     "[Default Applications]\nz=1\n"},
        MimeappsCase{"SimilarKeysKept",
                     "[Default Applications]\nx-scheme-handler/vizuvozivx=k.desktop;\n"
                     "#x-scheme-handler/vizuvoziv=k.desktop;\n",
                     "[Default Applications]\nx-scheme-handler/vizuvozivx=k.desktop;\n"
                     "#x-scheme-handler/vizuvoziv=k.desktop;\n"
                     "x-scheme-handler/vizuvoziv=c.desktop;\n"},
        MimeappsCase{"MissingFinalNewline", "[Default Applications]\na/b=x.desktop;",
                     "[Default Applications]\na/b=x.desktop;\n"
                     "x-scheme-handler/vizuvoziv=c.desktop;\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the whole file as bytes; a missing file gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class SchemeHandlerFiles : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvel-lr-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Both paths lie under the temporary root, so the real user's files are never touched;
        // neither exists until a test or a write creates it.
        dirs = UserDataDirs{root / "data" / "applications", root / "config" / "mimeapps.list"};
    }
    void TearDown() override { fs::remove_all(root); }

    Result<> write(std::string_view program) {
        return write_scheme_handler(dirs, owner, "vizuvoziv", program);
    }
    // Collects every dot-named file anywhere under root; a successful write must leave none.
    std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(root)) {
            if (e.path().filename().string().starts_with(".")) names.push_back(e.path());
        }
        return names;
    }

    fs::path root;
    UserDataDirs dirs;
    SchemeOwner owner{"ai.bremholt.desktop", "The Corvel"};
};

TEST_F(SchemeHandlerFiles, WritesEntryAndDefaultAndFollowsTheProgramWhenItMoves) {
    fs::create_directories(dirs.mimeapps.parent_path());
    std::ofstream(dirs.mimeapps) << "[Default Applications]\ntext/html=f.desktop;\n";
    // The existing mimeapps.list is made 0600 so the test can check that rewriting it keeps its
    // mode.
    chmod(dirs.mimeapps.c_str(), 0600);

    ASSERT_TRUE(write("/opt/old/corvel"));
    auto entry = dirs.applications / "ai.bremholt.desktop-vizuvoziv.desktop";
    EXPECT_NE(read_file(entry).find("Exec=\"/opt/old/corvel\" %u\n"), std::string::npos);

    // A second write with a new program path replaces the entry whole and leaves the default key
    // in mimeapps.list once, not repeated.
    ASSERT_TRUE(write("/opt/new place/corvel"));
    EXPECT_EQ(read_file(entry), entry_for("/opt/new place/corvel"));
    EXPECT_EQ(read_file(dirs.mimeapps),
              "[Default Applications]\ntext/html=f.desktop;\n"
              "x-scheme-handler/vizuvoziv=ai.bremholt.desktop-vizuvoziv.desktop;\n");
    EXPECT_EQ(fs::status(dirs.mimeapps).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(entry).permissions(), fs::perms(0644));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SchemeHandlerFiles, FirstRegistrationCreatesFoldersAndFiles) {
    ASSERT_TRUE(write("/opt/corvel")) << write("/opt/corvel").error().message;
    EXPECT_TRUE(fs::exists(dirs.applications / "ai.bremholt.desktop-vizuvoziv.desktop"));
    EXPECT_EQ(read_file(dirs.mimeapps),
              "[Default Applications]\n"
              "x-scheme-handler/vizuvoziv=ai.bremholt.desktop-vizuvoziv.desktop;\n");
    // A mimeapps.list that did not exist is created 0644, while an existing one keeps its own
    // mode.
    EXPECT_EQ(fs::status(dirs.mimeapps).permissions(), fs::perms(0644));
}

TEST_F(SchemeHandlerFiles, MimeappsLinkKeepsPointingAtItsTarget) {
    fs::create_directories(dirs.mimeapps.parent_path());
    auto target = root / "dotfiles-mimeapps.list";
    std::ofstream(target) << "[Default Applications]\n";
    // mimeapps.list is a symlink; the write must go into its target and leave the link itself in
    // place.
    fs::create_symlink(target, dirs.mimeapps);

    ASSERT_TRUE(write("/opt/corvel"));
    EXPECT_TRUE(fs::is_symlink(dirs.mimeapps));
    EXPECT_EQ(read_file(target),
              "[Default Applications]\n"
              "x-scheme-handler/vizuvoziv=ai.bremholt.desktop-vizuvoziv.desktop;\n");
}

TEST_F(SchemeHandlerFiles, UnwritableFolderFailsWithoutTouchingMimeapps) {
    fs::create_directories(root / "data");
    // A file where the applications folder should be makes writing the entry fail.
    std::ofstream(root / "data" / "applications") << "a file, not a folder";
    EXPECT_FALSE(write("/opt/corvel"));
    // The failure comes before mimeapps.list is created, so no default is set for an entry that
    // was never written.
    EXPECT_FALSE(fs::exists(dirs.mimeapps));
}

struct DirsCase {
    const char* name;
    std::optional<std::string> data_home, config_home, home;
    std::optional<std::string> applications, mimeapps;  // none: an error
};

class UserDataDirsFromEnvironment : public testing::TestWithParam<DirsCase> {
  protected:
    void SetUp() override {
        for (auto name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            // Keeps only the variables that were set; unset ones stay unset through the unsetenv
            // in TearDown.
            if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
        }
    }
    void TearDown() override {
        // Unsetting all three first also removes values a case set where none existed before.
        for (auto name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) unsetenv(name);
        for (auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    }
    // Sets a variable, or unsets it for std::nullopt, so a case can make a variable absent as well
    // as empty.
    static void put(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_P(UserDataDirsFromEnvironment, TakesAbsoluteXdgFoldersElseHome) {
    const auto& c = GetParam();
    put("XDG_DATA_HOME", c.data_home);
    put("XDG_CONFIG_HOME", c.config_home);
    put("HOME", c.home);
    auto dirs = user_data_dirs();
    ASSERT_EQ(bool(dirs), bool(c.applications));
    if (!dirs) return;
    EXPECT_EQ(dirs->applications, *c.applications);
    EXPECT_EQ(dirs->mimeapps, *c.mimeapps);
}

// Absolute XDG folders are used as given; relative or empty ones fall back to HOME's .local/share
// and .config; with neither HOME nor XDG folders there is no result.
INSTANTIATE_TEST_SUITE_P(
    Environments, UserDataDirsFromEnvironment,
    testing::Values(
        DirsCase{"Xdg", "/d", "/c", "/h", "/d/applications", "/c/mimeapps.list"},
        DirsCase{"Home", std::nullopt, std::nullopt, "/h", "/h/.local/share/applications",
                 "/h/.config/mimeapps.list"},
        DirsCase{"RelativeXdgIgnored", "d", "", "/h", "/h/.local/share/applications",
                 "/h/.config/mimeapps.list"},
        DirsCase{"XdgWithoutHome", "/d", "/c", std::nullopt, "/d/applications", "/c/mimeapps.list"},
        DirsCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
