/*
 * Exercises the updater's install step: recognising a package format from its leading bytes,
 * making a uniquely named update folder, writing a direct installer, building installer command
 * lines, and replacing a running AppImage on Linux. The LinuxInstall fixture builds a small layout
 * in a scratch directory and points a request's environment and executable path into it. The
 * layout holds a fake AppImage, its mount with the program inside, a plain installation and
 * another program's mount. Each Linux test calls install_package, then checks file contents,
 * permission bits and the directory's entry count against the count taken after setup.
 */
#include "install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <set>

#include "test_support.h"

namespace {

using namespace std::string_literals;

// Accepted as an AppImage by recognise_package and installed by the Linux tests. A case below that
// differs only in the byte after AI is rejected, so that byte is part of what the check reads.
const std::string APPIMAGE =
    "\x7F"
    "ELF\x02\x01\x01\x00"
    "AI\x02"s +
    std::string(100, 'a');

TEST(PackageRecognition, ByFirstBytes) {
    struct Case {
        std::string bytes;
        std::optional<PackageFormat> format;
    };
    // Each signature also appears one byte short, and that must be rejected, so the whole prefix
    // is needed. PK00PK followed by two more bytes is accepted, so the Zip check finds a signature
    // that doesn't start at byte zero. MZ alone is enough for Nsis, but lower-case mz is not.
    const std::vector<Case> cases = {
        {"PK\x03\x04"s, PackageFormat::Zip},
        {"PK\x05\x06rest"s, PackageFormat::Zip},
        {"PK\x07\x08"s, PackageFormat::Zip},
        {"PK00PK\x03\x04"s, PackageFormat::Zip},
        {"PK00PK\x03"s, std::nullopt},
        {"PK\x03"s, std::nullopt},
        {"PK00"s, std::nullopt},
        {"MZ", PackageFormat::Nsis},
        {"MZ\x90\x00"s, PackageFormat::Nsis},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, PackageFormat::Msi},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A"s, std::nullopt},
        {APPIMAGE, PackageFormat::AppImage},
        {"\x7F"
         "ELF\x02\x01\x01\x00"
         "AI\x01"s,
         std::nullopt},
        {"\x7F"
         "ELF"s,
         std::nullopt},
        {"M", std::nullopt},
        {"", std::nullopt},
        {"mz", std::nullopt},
        {"\x00\x00\x00\x00"s, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = recognise_package(c.bytes);
        if (c.format) {
            // The fallback is AppImage, so an AppImage case that wrongly returned nothing would
            // still compare equal; the next line catches that. The byte count labels the case,
            // since the bytes may not print.
            EXPECT_EQ(got.value_or(PackageFormat::AppImage), *c.format) << c.bytes.size();
            EXPECT_TRUE(got) << c.bytes.size();
        } else {
            EXPECT_FALSE(got) << c.bytes.size();
        }
    }
}

TEST(UpdateFolder, IsNamedAfterProductAndVersionWithSixRandomCharacters) {
    ScratchDir dir;
    auto folder = create_update_folder(dir.path, "The Corvel", "0.6.0", random_folder_suffix);
    ASSERT_TRUE(folder) << folder.error().message;
    std::string name = folder->filename().string();
    // "The Corvel-0.6.0-updater-" is 25 characters, so with the six-character suffix the name must
    // be exactly 31.
    ASSERT_EQ(name.size(), std::string("The Corvel-0.6.0-updater-").size() + 6);
    EXPECT_TRUE(name.starts_with("The Corvel-0.6.0-updater-"));
    EXPECT_EQ(
        name.substr(name.size() - 6)
            .find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
        std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    std::set<std::string> seen;
    // Fifty draws must give more than 45 distinct suffixes. This allows a few repeats but fails a
    // generator that keeps returning the same value.
    for (int i = 0; i < 50; ++i) seen.insert(random_folder_suffix());
    EXPECT_GT(seen.size(), 45u);
}

TEST(UpdateFolder, DrawsAgainWhileTheNameIsTaken) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path / "P-1.0.0-updater-AAAAAA");
    write_file(dir.path / "P-1.0.0-updater-BBBBBB", "a file takes the name too");
    // A name counts as taken whether a folder or a plain file holds it. AAAAAA and BBBBBB are
    // taken and AAAAAA comes again before the free CCCCCC, so four draws are needed.
    std::deque<std::string> draws = {"AAAAAA", "BBBBBB", "AAAAAA", "CCCCCC"};
    auto next = [&draws] {
        std::string s = draws.front();
        draws.pop_front();
        return s;
    };
    auto folder = create_update_folder(dir.path, "P", "1.0.0", next);
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(folder->filename(), "P-1.0.0-updater-CCCCCC");
    // All four draws were used: drawing went past the repeated taken name and stopped at the first
    // free one.
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path / "P-1.0.0-updater-AAAAAA"));
}

TEST(UpdateFolder, FailsWhereNoFolderCanBeMade) {
    ScratchDir dir;
    // The parent folder is missing and is not created, so the call fails.
    EXPECT_FALSE(create_update_folder(dir.path / "missing", "P", "1.0.0", random_folder_suffix));
}

TEST(DirectInstaller, IsWrittenUnderTheVersionedName) {
    EXPECT_EQ(direct_installer_name("The Corvel", "0.6.0", InstallerKind::Nsis),
              "The Corvel-0.6.0-installer.exe");
    EXPECT_EQ(direct_installer_name("The Corvel", "0.6.0", InstallerKind::Msi),
              "The Corvel-0.6.0-installer.msi");
    ScratchDir dir;
    InstallRequest request;
    request.product_name = "The Corvel";
    request.version = "0.6.0";
    const std::string msi = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1payload"s;
    // The Msi bytes are written unchanged under the versioned name inside the given folder.
    auto installer = unpack_installer(msi, PackageFormat::Msi, dir.path, request);
    ASSERT_TRUE(installer) << installer.error().message;
    EXPECT_EQ(installer->path, dir.path / "The Corvel-0.6.0-installer.msi");
    EXPECT_EQ(read_file(installer->path), msi);
    // A second unpack into the same folder fails instead of overwriting the existing installer.
    EXPECT_FALSE(unpack_installer(msi, PackageFormat::Msi, dir.path, request)) << "exists already";
}

TEST(InstallerCommandLine, NsisRunsTheInstallerAndMsiRunsMsiexec) {
    InstallRequest request;
    request.process_args = {"/opt/corvel", "vizuvoziv://open/x", "a b"};
    // The first process argument, the program path, is dropped. The default install mode yields
    // the /P /R prefix, and the program is the installer file itself.
    auto nsis =
        installer_command({InstallerKind::Nsis, "/t/The Corvel-0.6.0-installer.exe"}, request, "");
    EXPECT_EQ(nsis.program, "/t/The Corvel-0.6.0-installer.exe");
    EXPECT_EQ(nsis.parameters, R"(/P /R /UPDATE /ARGS "vizuvoziv://open/x" "a b")");
    request.install_mode = InstallMode::Quiet;
    auto msi = installer_command({InstallerKind::Msi, "/t/p.msi"}, request,
                                 "C:\\windows\\system32\\msiexec.exe");
    EXPECT_EQ(msi.program, "C:\\windows\\system32\\msiexec.exe");
    // Quiet gives /quiet. The passed-on arguments are joined in one LAUNCHAPPARGS value, where the
    // quotes around a b are doubled.
    EXPECT_EQ(
        msi.parameters,
        R"(/i "/t/p.msi" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="vizuvoziv://open/x ""a b""")");
}

// A running AppImage: the file, its mount (APPDIR) with the program inside, and beside them
// a plain installation and another program's mount.
struct LinuxInstall : testing::Test {
    ScratchDir dir;
    InstallRequest request;
    std::filesystem::path appimage;
    std::filesystem::path mount;
    // Tests compare against this count to show that no temporary file or folder was left behind.
    std::size_t files_at_start = 0;

    void SetUp() override {
        appimage = dir.path / "Corvel.AppImage";
        // Mode 0700 differs from the 0755 the install must set, so the permission check can see
        // the change.
        write_file(appimage, "old program");
        ::chmod(appimage.c_str(), 0700);
        mount = dir.path / ".mount_Corvel";
        for (auto folder : {mount / "usr/bin", dir.path / "usr/bin", dir.path / ".mount_Corv",
                            dir.path / ".mount_Other"}) {
            // .mount_Corv is a name prefix of .mount_Corvel; the refusal cases use it.
            std::filesystem::create_directories(folder);
            write_file(folder / "corvel", "program");
        }
        write_file(dir.path / "Other.AppImage", "another program");
        request.product_name = "The Corvel";
        request.version = "0.6.0";
        request.temp_root = dir.path;
        request.running_kind = PackageKind::AppImage;
        request.executable_path = mount / "usr/bin/corvel";
        request.environment = {{"APPIMAGE", appimage.string()}, {"APPDIR", mount.string()}};
        // Any call to exit_process fails the test, because on Linux the install must return
        // instead of ending the process.
        request.hooks.exit_process = [](int) { FAIL() << "Linux never ends the process"; };
        files_at_start = files_in_dir();
    }

    // Counts only the entries directly in the scratch directory, not recursively.
    std::size_t files_in_dir() {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path),
                                                      std::filesystem::directory_iterator()));
    }
};

TEST_F(LinuxInstall, ReplacesTheRunningAppImageAtomically) {
    ASSERT_TRUE(install_package(APPIMAGE, request));
    EXPECT_EQ(read_file(appimage), APPIMAGE);
    struct stat st {};
    ASSERT_EQ(::stat(appimage.c_str(), &st), 0);
    // Masking with 0777 compares only the permission bits, not the file-type bits.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(files_in_dir(), files_at_start) << "no temporary file or update folder is left";
}

TEST_F(LinuxInstall, FollowsASymlinkedAppImageToItsFile) {
    auto link = dir.path / "link.AppImage";
    // The link must stay a link while its target receives the new contents.
    std::filesystem::create_symlink(appimage, link);
    request.environment["APPIMAGE"] = link.string();
    ASSERT_TRUE(install_package(APPIMAGE, request));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(appimage), APPIMAGE);
}

// Every case must fail with the same message and leave both AppImage files and the entry count
// unchanged.
TEST_F(LinuxInstall, RefusesEverythingElse) {
    struct Case {
        const char* name;
        std::string package;
        std::function<void(InstallRequest&)> change;
    };
    const std::vector<Case> cases = {
        {"NSIS package", "MZ" + std::string(10, 'x'), [](InstallRequest&) {}},
        {"MSI package", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, [](InstallRequest&) {}},
        {"ZIP package", "PK\x03\x04"s, [](InstallRequest&) {}},
        {"no APPIMAGE", APPIMAGE, [](InstallRequest& r) { r.environment.erase("APPIMAGE"); }},
        {"no APPDIR", APPIMAGE, [](InstallRequest& r) { r.environment.erase("APPDIR"); }},
        {"inherited from another AppImage by a plain installation", APPIMAGE,
         [this](InstallRequest& r) {
             r.environment = {{"APPIMAGE", (dir.path / "Other.AppImage").string()},
                              {"APPDIR", (dir.path / ".mount_Other").string()}};
             // The program runs from the plain installation, outside the APPDIR it inherited.
             r.executable_path = dir.path / "usr/bin/corvel";
         }},
        {"inherited, naming this program's file", APPIMAGE,
         [this](InstallRequest& r) { r.executable_path = dir.path / "usr/bin/corvel"; }},
        {"APPDIR only a prefix of the program's folder name", APPIMAGE,
         [this](InstallRequest& r) {
             // This APPDIR is a string prefix of the program's folder but not a containing folder,
             // and it is refused.
             r.environment["APPDIR"] = (dir.path / ".mount_Corv").string();
         }},
        {"APPDIR is missing", APPIMAGE,
         [this](InstallRequest& r) { r.environment["APPDIR"] = (dir.path / "gone").string(); }},
        {"not packaged as an AppImage", APPIMAGE,
         [](InstallRequest& r) { r.running_kind = PackageKind::Deb; }},
        {"relative APPIMAGE", APPIMAGE,
         [](InstallRequest& r) { r.environment["APPIMAGE"] = "Corvel.AppImage"; }},
        {"APPIMAGE names a folder", APPIMAGE,
         [this](InstallRequest& r) { r.environment["APPIMAGE"] = dir.path.string(); }},
    };
    for (const auto& c : cases) {
        // Copying per case keeps each change from leaking into the next case.
        InstallRequest r = request;
        c.change(r);
        auto result = install_package(c.package, r);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().message, "this package kind cannot be installed on Linux")
            << c.name;
        EXPECT_EQ(read_file(appimage), "old program") << c.name;
        EXPECT_EQ(read_file(dir.path / "Other.AppImage"), "another program") << c.name;
        EXPECT_EQ(files_in_dir(), files_at_start) << c.name;
    }
    // Bytes that match no format also fail with the fixture's unchanged request.
    EXPECT_FALSE(install_package("garbage", request));
}

}  // namespace
