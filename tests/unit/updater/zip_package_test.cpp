#include "zip_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "install.h"
#include "test_support.h"

namespace {

enum class Method { Stored, Deflated, Encrypted, Directory };

struct ZipItem {
    std::string name;
    std::string data;
    Method method = Method::Stored;
};

// Builds an archive with libzip, with the names exactly as given (no clean-up of paths).
std::string make_zip(const std::vector<ZipItem>& items) {
    ScratchDir dir;
    auto file = (dir.path / "a.zip").string();
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& item : items) {
        if (item.method == Method::Directory) {
            EXPECT_GE(zip_dir_add(z, item.name.c_str(), ZIP_FL_ENC_RAW), 0);
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, item.data.data(), item.data.size(), 0);
        zip_int64_t index = zip_file_add(z, item.name.c_str(), src, ZIP_FL_ENC_RAW);
        EXPECT_GE(index, 0) << item.name;
        auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(
            z, i, item.method == Method::Deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (item.method == Method::Encrypted) {
            EXPECT_EQ(zip_file_set_encryption(z, i, ZIP_EM_TRAD_PKWARE, "secret"), 0);
        }
    }
    EXPECT_EQ(zip_close(z), 0);
    return read_file(file);
}

const std::string EXE = std::string("MZ") + std::string(300, 'x');

Result<InstallerFile> unpack(const std::string& archive, const std::filesystem::path& folder) {
    InstallRequest request;
    request.product_name = "The Corvel";
    request.version = "0.6.0";
    return unpack_installer(archive, PackageFormat::Zip, folder, request);
}

TEST(ZipPackage, ExtractsStoredEntriesAndPicksTheFirstInstallerByName) {
    struct Case {
        const char* name;
        std::vector<ZipItem> items;
        const char* chosen;
        InstallerKind kind;
    };
    const std::vector<Case> cases = {
        {"single exe", {{"setup.exe", EXE}}, "setup.exe", InstallerKind::Nsis},
        {"msi", {{"readme.txt", "r"}, {"pkg.msi", "msi"}}, "pkg.msi", InstallerKind::Msi},
        {"byte order, not listing order",
         {{"c.exe", EXE}, {"b.msi", "m"}, {"a.exe", EXE}},
         "a.exe",
         InstallerKind::Nsis},
        {"upper case sorts first", {{"a.exe", EXE}, {"B.exe", EXE}}, "B.exe", InstallerKind::Nsis},
        {"next to a subfolder",
         {{"sub/", "", Method::Directory}, {"sub/x.exe", EXE}, {"z.exe", EXE}},
         "z.exe",
         InstallerKind::Nsis},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        auto installer = unpack(make_zip(c.items), dir.path);
        ASSERT_TRUE(installer) << c.name << ": " << installer.error().message;
        EXPECT_EQ(installer->path, dir.path / c.chosen) << c.name;
        EXPECT_EQ(installer->kind, c.kind) << c.name;
    }
    ScratchDir dir;
    ASSERT_TRUE(unpack(
        make_zip({{"setup.exe", EXE}, {"sub/", "", Method::Directory}, {"sub/data.bin", "1234"}}),
        dir.path));
    EXPECT_EQ(read_file(dir.path / "setup.exe"), EXE);
    EXPECT_EQ(read_file(dir.path / "sub" / "data.bin"), "1234");
}

TEST(ZipPackage, FindsNoInstallerWhereNoneIsAtTheTopLevel) {
    for (const auto& items : std::vector<std::vector<ZipItem>>{
             {{"readme.txt", "r"}},
             {{"SETUP.EXE", EXE}, {"pkg.MSI", "m"}},
             {{"sub/", "", Method::Directory}, {"sub/setup.exe", EXE}},
             {{"setup.exe/", "", Method::Directory}, {"setup.exe/x", "1"}},
             {{"setup.exe.txt", "1"}, {"exe", "1"}},
         }) {
        ScratchDir dir;
        auto installer = unpack(make_zip(items), dir.path);
        ASSERT_FALSE(installer) << items.front().name;
        EXPECT_EQ(installer.error().message, "no installer in the archive");
    }
}

TEST(ZipPackage, RefusesEntriesBeforeWritingAnything) {
    struct Case {
        const char* name;
        std::vector<ZipItem> items;
    };
    const std::vector<Case> cases = {
        {"deflated", {{"a.txt", "1"}, {"setup.exe", EXE, Method::Deflated}}},
        {"encrypted", {{"a.txt", "1"}, {"setup.exe", EXE, Method::Encrypted}}},
        {"parent traversal", {{"a.txt", "1"}, {"../evil.exe", EXE}}},
        {"nested traversal", {{"a.txt", "1"}, {"sub/../../evil.exe", EXE}}},
        {"absolute", {{"a.txt", "1"}, {"/tmp/evil.exe", EXE}}},
        {"drive letter", {{"a.txt", "1"}, {"C:evil.exe", EXE}}},
        {"backslash", {{"a.txt", "1"}, {"..\\evil.exe", EXE}}},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        auto folder = dir.path / "update";
        std::filesystem::create_directory(folder);
        EXPECT_FALSE(unpack(make_zip(c.items), folder)) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "evil.exe")) << c.name;
    }
}

TEST(ZipPackage, FailsOnDuplicateNamesAndBrokenArchives) {
    // libzip will not write two entries of one name; Python's zipfile will.
    ScratchDir dir;
    auto zip = dir.path / "dup.zip";
    ASSERT_TRUE(run_command(
        "python3 -W ignore -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w'); "
        "z.writestr('a.exe', 'MZ1'); z.writestr('a.exe', 'MZ2'); z.close()\" " +
        shell_quote(zip.string())));
    auto folder = dir.path / "out";
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(unpack(read_file(zip), folder));
    EXPECT_NE(read_file(folder / "a.exe"), "MZ2")
        << "a later entry never overwrites an earlier one";
    ScratchDir other;
    std::string archive = make_zip({{"setup.exe", EXE}});
    EXPECT_FALSE(unpack(archive.substr(0, archive.size() / 2), other.path));
    EXPECT_FALSE(unpack("PK\x03\x04garbage", other.path));
}

TEST(ZipEntryNames, AllowOnlyRelativeForwardSlashPaths) {
    for (const char* safe : {"a.exe", "sub/a.exe", "sub/", "a..b", "..a/b", "a/b/c.d", "./a"}) {
        EXPECT_TRUE(is_safe_entry_name(safe)) << safe;
    }
    for (const char* unsafe :
         {"", "/a", "../a", "a/..", "a/../b", "..", "a\\b", "C:a", "c:/a", "a//b", "/", "Z:"}) {
        EXPECT_FALSE(is_safe_entry_name(unsafe)) << unsafe;
    }
}

}  // namespace
