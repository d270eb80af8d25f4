/*
 * Tests the Windows hand-off in install.h in three parts. NSIS parameters must reach an installer
 * as the exact arguments, and msiexec must be found in the system folder whatever SYSTEMROOT says.
 * install_package must write, start and exit in the right order. The HandOff fixture gives each
 * test its own temporary root and swaps the exit hooks for recorders, so the process survives and
 * the call order can be checked.
 */
#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "install.h"

namespace {

std::wstring wide(const std::string& s) {
    // The first call returns the needed length and the second fills the buffer; with an explicit
    // length, no terminator is counted.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// What a program started with `parameters` sees as its arguments after its own name.
std::vector<std::wstring> argv_of(const std::string& parameters) {
    int argc = 0;
    // A program name goes first because CommandLineToArgvW parses the first token by different
    // rules; it is then dropped from the result.
    std::wstring line = L"installer.exe " + wide(parameters);
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
    std::vector<std::wstring> out(argv + 1, argv + argc);
    LocalFree(argv);
    return out;
}

TEST(NsisParameters, ReachTheInstallerAsTheSameArguments) {
    // Empty text, spaces, tabs, quotes, backslashes before quotes or at the end, UTF-8 and
    // flag-like text all exercise the quoting.
    const std::vector<std::string> hostile = {
        "vizuvoziv://open/x?y=1", "", "a b", "a\tb", R"(a"b)", R"(")", R"(a\"b)", R"(a\\"b)",
        R"(C:\Program Files\)", R"(x\\)", R"(a b\\)", "-k=v w", R"(-k="v")", "/S", "\xC3\xA9 x",
        R"(" /S ")", R"(\\server\share\)"};
    auto args = argv_of(nsis_parameters(InstallMode::Passive, hostile, {}));
    // Four arguments come first: /P for Passive, two more, then /ARGS. Each given argument must
    // then come back unchanged.
    ASSERT_EQ(args.size(), hostile.size() + 4);
    EXPECT_EQ(args[0], L"/P");
    EXPECT_EQ(args[3], L"/ARGS");
    for (std::size_t i = 0; i < hostile.size(); ++i) EXPECT_EQ(args[i + 4], wide(hostile[i])) << hostile[i];
}

TEST(Msiexec, IsTheOneInTheSystemFolderWhateverSystemRootSays) {
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    auto expected = std::filesystem::path(std::wstring(system, n)) / L"msiexec.exe";
    EXPECT_EQ(msiexec_path().value(), expected);
    // Pointing SYSTEMROOT elsewhere and then removing it must leave the result equal to the
    // GetSystemDirectoryW folder.
    SetEnvironmentVariableW(L"SYSTEMROOT", L"C:\\evil");
    EXPECT_EQ(msiexec_path().value(), expected);
    SetEnvironmentVariableW(L"SYSTEMROOT", nullptr);
    EXPECT_EQ(msiexec_path().value(), expected);
    EXPECT_TRUE(std::filesystem::exists(expected));
}

struct HandOff : testing::Test {
    std::filesystem::path root;
    std::vector<std::string> calls;
    InstallRequest request;

    void SetUp() override {
        // Process id plus test name keeps separate runs and tests apart, and any leftovers are
        // removed first.
        root = std::filesystem::temp_directory_path() /
               ("corvel-handoff-" + std::to_string(GetCurrentProcessId()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        request.product_name = "The Corvel";
        request.version = "0.6.0";
        request.temp_root = root;
        // The first entry is the program itself. The rest, including one with a space and an empty
        // string, must reach the installer after /ARGS.
        request.process_args = {"C:\\corvel.exe", "vizuvoziv://open/x", "a b", ""};
        request.hooks.before_exit = [this] { calls.push_back("hide"); };
        request.hooks.windows_back = [this] { calls.push_back("show"); };
        request.hooks.exit_process = [this](int status) { calls.push_back("exit " + std::to_string(status)); };
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Expects install_package to have made exactly one entry in root. It returns root when there
    // is none, so the caller can go on.
    std::filesystem::path only_folder() {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(root)) found.push_back(e.path());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? root : found.front();
    }
};

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(HandOff, StartsTheInstallerWithItsParametersThenExits) {
    std::string installer = read_all(CORVEL_STAND_IN_INSTALLER);
    ASSERT_TRUE(installer.starts_with("MZ"));
    ASSERT_TRUE(install_package(installer, request));
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "exit 0"}));
    auto folder = only_folder();
    EXPECT_TRUE(folder.filename().string().starts_with("The Corvel-0.6.0-updater-"));
    auto record = folder / "command-line.txt";
    // The installer runs on its own after the hand-off, so its record is polled for up to ten
    // seconds.
    for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string line = read_all(record);
    EXPECT_NE(line.find("The Corvel-0.6.0-installer.exe"), std::string::npos) << line;
    // The program path is left out, and every remaining argument is double-quoted, the empty one
    // as "".
    EXPECT_TRUE(line.ends_with(R"(/P /R /UPDATE /ARGS "vizuvoziv://open/x" "a b" "")")) << line;
}

TEST_F(HandOff, AnInstallerThatCannotStartLeavesTheProgramRunning) {
    auto result = install_package("MZ but not a program", request);
    ASSERT_FALSE(result);
    // A start failure shows the windows again and never calls exit_process.
    EXPECT_NE(result.error().message.find("did not start"), std::string::npos) << result.error().message;
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(HandOff, UnrecognisedPackagesWriteNothing) {
    EXPECT_FALSE(install_package("not a package", request));
    // Unrecognised bytes are refused before anything is written to root or any hook runs.
    EXPECT_TRUE(std::filesystem::is_empty(root));
    EXPECT_TRUE(calls.empty());
}

}  // namespace

// -municode makes wmain the entry point, which gtest_main does not provide.
int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
