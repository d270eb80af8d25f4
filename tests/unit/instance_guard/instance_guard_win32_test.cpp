// The Windows instance check and scheme registration, run under Wine: the test process is the
// running instance and instance_win32_peer.exe the later launch.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "instance_names.h"
#include "instance_transport_win32.h"
#include "scheme_registration.h"
#include "wide_text_win32.h"

namespace {

// Folder of this test executable, cut from its full path at the last backslash; the peer program
// is expected beside it.
std::wstring module_dir() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    // If there is no backslash, rfind gives npos and substr(0, npos) keeps the whole path.
    return dir.substr(0, dir.rfind(L'\\'));
}

std::wstring peer_path() {
    return module_dir() + L"\\instance_win32_peer.exe";
}

// Converts with replacement for bad UTF-16, giving an empty string if conversion still fails.
std::string utf8(const std::wstring& wide) {
    return utf8_from_wide(wide, Utf16Errors::Replace).value_or("");
}

// A fresh identifier per test, so that no test finds another's mutex.
std::string fresh_identifier() {
    // Process id plus a per-process counter keeps mutex names distinct between tests and between
    // processes; the third call in process 42 gives "t.win.42.3".
    static int counter = 0;
    return "t.win." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++counter);
}

// Drains this thread's message queue without blocking, so the hand-off window created on this
// thread can handle WM_COPYDATA from peers.
void dispatch_pending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Owns the process and thread handles from CreateProcessW and closes whichever were set.
struct Peer {
    PROCESS_INFORMATION info{};
    ~Peer() {
        if (info.hProcess) CloseHandle(info.hProcess);
        if (info.hThread) CloseHandle(info.hThread);
    }
};

// Starts the peer with exactly this command line, in `cwd` when given.
std::unique_ptr<Peer> start_peer(const wchar_t* mode, const std::string& identifier,
                                 std::wstring command_line, const std::wstring& cwd = L"",
                                 const std::wstring& program = peer_path()) {
    // The child inherits these variables because the environment argument to CreateProcessW is
    // null.
    SetEnvironmentVariableW(L"CORVEL_PEER_MODE", mode);
    SetEnvironmentVariableW(L"CORVEL_PEER_ID", wide_from_utf8(identifier).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    auto peer = std::make_unique<Peer>();
    // CreateProcessW may write into the command line, so a modifiable buffer is passed via data();
    // the program is named separately, so the command line's first token is only what the peer
    // sees as its program argument.
    BOOL ok = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, cwd.empty() ? nullptr : cwd.c_str(), &startup, &peer->info);
    if (!ok) ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    // On failure this records a non-fatal test failure and returns null, which pump_until_done
    // reports as -1.
    return ok ? std::move(peer) : nullptr;
}

// Runs this thread's message loop until the peers have ended; their exit codes, or -1.
std::vector<int> pump_until_done(const std::vector<Peer*>& peers) {
    // Peers are awaited in list order; a peer that ended earlier is still collected when its turn
    // comes.
    std::vector<int> codes;
    for (auto* peer : peers) {
        HANDLE process = peer ? peer->info.hProcess : nullptr;
        DWORD wait = WAIT_FAILED;
        while (process) {
            // Waits up to 20 s for the process or for queued input. WAIT_OBJECT_0 + 1 means
            // messages arrived; they are dispatched so a peer's message can be handled, and the
            // wait repeats.
            wait = MsgWaitForMultipleObjects(1, &process, FALSE, 20000, QS_ALLINPUT);
            if (wait != WAIT_OBJECT_0 + 1) break;
            dispatch_pending();
        }
        // Stays DWORD(-1), which is -1 as int, on a timeout, a failed wait or a null peer.
        DWORD code = DWORD(-1);
        if (wait == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
        codes.push_back(int(code));
    }
    // A final drain handles messages that arrived after the last process ended.
    dispatch_pending();
    return codes;
}

int run_peer(const wchar_t* mode, const std::string& identifier, std::wstring command_line,
             const std::wstring& cwd = L"", const std::wstring& program = peer_path()) {
    auto peer = start_peer(mode, identifier, std::move(command_line), cwd, program);
    return pump_until_done({peer.get()})[0];
}

// Adds double quotes without escaping, which is enough for paths with spaces and no quotes.
std::wstring quote_arg(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

// Fixture in which this process claims a fresh identifier as the first instance and keeps the hold
// for the whole test. It finds the hand-off window by the class and title that instance_names
// derives. Each hand-off lands in received.
class Win32Instance : public testing::Test {
  protected:
    void SetUp() override {
        auto claim = claim_instance_win32(
            identifier, [this](HandoffMessage message) { received.push_back(std::move(message)); });
        ASSERT_EQ(claim.role, InstanceRole::First);
        hold = std::move(claim.hold);
        auto names = instance_names(identifier);
        window = FindWindowW(wide_from_utf8(names.window_class).c_str(),
                             wide_from_utf8(names.window).c_str());
        ASSERT_NE(window, nullptr);
    }

    std::string identifier = fresh_identifier();
    // Dropping this hold ends the claim, as ReleaseDestroysWindowFreesReceiverAndEndsTheInstance
    // shows for another identifier.
    std::shared_ptr<InstanceHold> hold;
    HWND window = nullptr;
    std::vector<HandoffMessage> received;
};

// The size asked for is 0 x 0; the platform may enlarge it (Wine makes it 116 x 27), and since
// the window is layered without content it shows nothing either way, so only styles are checked.
TEST_F(Win32Instance, HandOffWindowIsATopLevelLayeredToolWindow) {
    // Every top-level window also gets WS_CLIPSIBLINGS from the system.
    auto style = GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(WS_CLIPSIBLINGS);
    EXPECT_EQ(style, LONG_PTR(WS_POPUP | WS_VISIBLE));
    // The extended style is compared as one fixed value, not flag by flag.
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), LONG_PTR(0x080800A0));
    EXPECT_EQ(GetParent(window), nullptr);
    // The receiver is stored in the window's user data, so a nonzero value shows it was attached.
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA) != 0, true) << "the receiver is attached";
}

struct LaunchCase {
    const char* name;
    std::wstring arguments;  // after the quoted program path
    std::vector<std::string> after_program;
};

class Win32HandOff : public Win32Instance, public testing::WithParamInterface<LaunchCase> {};

// Runs the peer in a fresh working folder under the temp folder so the directory it sends can be
// checked; the peer ends with 0 once it has handed off.
TEST_P(Win32HandOff, SecondProcessHandsOverItsDirectoryAndArgumentsAndEndsWithZero) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring work = std::wstring(temp) + L"corvel-work";
    CreateDirectoryW(work.c_str(), nullptr);

    // The program path is quoted so a path containing spaces stays one argument.
    auto command_line = quote_arg(peer_path()) + GetParam().arguments;
    EXPECT_EQ(run_peer(L"claim", identifier, command_line, work), 0);
    ASSERT_EQ(received.size(), 1u);
    // Expected args are the unquoted peer path followed by the case's parsed arguments;
    // command-line parsing removes quotes, so "a b" c gives "a b" and "c".
    std::vector<std::string> args{utf8(peer_path())};
    args.insert(args.end(), GetParam().after_program.begin(), GetParam().after_program.end());
    EXPECT_EQ(received[0].args, args);
    auto cwd = utf8(work);
    // The directory is accepted with or without a trailing backslash.
    EXPECT_TRUE(received[0].cwd == cwd || received[0].cwd == cwd + "\\") << received[0].cwd;
}

INSTANTIATE_TEST_SUITE_P(
    Launches, Win32HandOff,
    testing::Values(LaunchCase{"ProgramOnly", L"", {}},
                    LaunchCase{"LinkWithBar", L" vizuvoziv://a|b", {"vizuvoziv://a", "b"}},
                    LaunchCase{"EmptyLastArgument", L" x \"\"", {"x", ""}},
                    LaunchCase{"QuotedBlank", L" \"a b\" c", {"a b", "c"}},
                    LaunchCase{"NonAscii",
                               L" vizuvoziv://\u00F8/\U0001F600",
                               {"vizuvoziv://\xC3\xB8/\xF0\x9F\x98\x80"}}),
    [](const auto& info) { return std::string(info.param.name); });

// All three peers start before any is awaited, so their hand-offs can arrive in any order; only
// the count is checked.
TEST_F(Win32Instance, SimultaneousLaunchesAreEachHandled) {
    auto a = start_peer(L"claim", identifier, quote_arg(peer_path()) + L" a");
    auto b = start_peer(L"claim", identifier, quote_arg(peer_path()) + L" b");
    auto c = start_peer(L"claim", identifier, quote_arg(peer_path()) + L" c");
    EXPECT_EQ(pump_until_done({a.get(), b.get(), c.get()}), (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(received.size(), 3u);
}

// Points at the bytes without copying them, so bytes must outlive the SendMessageW call.
COPYDATASTRUCT copy_data(ULONG_PTR tag, const std::string& bytes) {
    COPYDATASTRUCT data{};
    data.dwData = tag;
    data.cbData = DWORD(bytes.size());
    data.lpData = const_cast<char*>(bytes.data());
    return data;
}

TEST_F(Win32Instance, OtherCopyDataIsAnsweredWithoutCallingTheHandler) {
    auto data = copy_data(1541, std::string("W|p\0", 4));
    // A message with this tag is still answered with 1, but the handler is not called.
    EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, LPARAM(&data)), 1);
    EXPECT_TRUE(received.empty());
}

TEST_F(Win32Instance, ReceiverReadsNoFurtherThanTheCountAndReplacesBadBytes) {
    std::string bytes("\xFFtext|a|b", 9);
    auto data = copy_data(HANDOFF_TAG, bytes);
    // Only 7 bytes are read: the bad first byte, "text", the bar and "a". The decoded message is
    // the replacement character plus "text", with args {"a"}, and "|b" is never seen.
    data.cbData = 7;  // up to "\xFFtext|a"
    EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, LPARAM(&data)), 1);
    // Seven bytes containing a NUL: decoding stops there, so "|x" is ignored and "only" becomes
    // the whole working directory.
    auto no_bar = copy_data(HANDOFF_TAG, std::string("only\0|x", 7));
    EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, LPARAM(&no_bar)), 1);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (HandoffMessage{"\xEF\xBF\xBDtext", {"a"}}));
    EXPECT_EQ(received[1], (HandoffMessage{"only", {}}));
}

TEST_F(Win32Instance, ReleaseDestroysWindowFreesReceiverAndEndsTheInstance) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto other = fresh_identifier();
    // The handler owns the only other reference to token, so the weak pointer expires only when
    // the claim frees the handler.
    auto claim = claim_instance_win32(other, [token = std::move(token)](HandoffMessage) {});
    ASSERT_EQ(claim.role, InstanceRole::First);
    auto names = instance_names(other);
    HWND other_window = FindWindowW(wide_from_utf8(names.window_class).c_str(),
                                    wide_from_utf8(names.window).c_str());
    ASSERT_NE(other_window, nullptr);

    claim.hold.reset();
    EXPECT_FALSE(IsWindow(other_window));
    EXPECT_TRUE(watch.expired());
    // With the claim gone, a peer using that identifier becomes first instead of handing off.
    EXPECT_EQ(run_peer(L"claim", other, quote_arg(peer_path())), 10) << "a new first instance";
}

TEST(Win32Independent, MutexWithoutWindowMakesAnIndependentInstance) {
    // As when the running instance has made its mutex but not yet its window.
    auto identifier = fresh_identifier();
    // Created already owned (TRUE), so the mutex exists with no hand-off window.
    HANDLE mutex =
        CreateMutexW(nullptr, TRUE, wide_from_utf8(instance_names(identifier).mutex).c_str());
    ASSERT_NE(mutex, nullptr);
    // The peer finds the mutex but no window to send to, and ends with 20 as an independent
    // instance.
    EXPECT_EQ(run_peer(L"claim", identifier, quote_arg(peer_path()) + L" vizuvoziv://x"), 20);
    auto names = instance_names(identifier);
    EXPECT_EQ(FindWindowW(wide_from_utf8(names.window_class).c_str(),
                          wide_from_utf8(names.window).c_str()),
              nullptr)
        << "an independent instance makes no hand-off window";
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    // Once the mutex is released and closed, a new peer becomes first again.
    EXPECT_EQ(run_peer(L"claim", identifier, quote_arg(peer_path())), 10);
}

// Passes every message, WM_COPYDATA included, to the default procedure, so the hand-off is never
// taken.
LRESULT CALLBACK ignoring_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST(Win32Ignored, SenderEndsWithZeroWhenTheReceiverIgnoresTheMessage) {
    // A running instance whose window does not take hand-offs: the mutex and a window of the
    // right class and title, with a procedure that passes everything on.
    auto identifier = fresh_identifier();
    auto names = instance_names(identifier);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, wide_from_utf8(names.mutex).c_str());
    auto class_name = wide_from_utf8(names.window_class);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = ignoring_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name.c_str();
    ASSERT_NE(RegisterClassExW(&window_class), 0);
    HWND window = CreateWindowExW(0, class_name.c_str(), wide_from_utf8(names.window).c_str(), 0, 0,
                                  0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // Even when the reply shows the message was not taken, the sender ends with 0.
    EXPECT_EQ(run_peer(L"claim", identifier, quote_arg(peer_path()) + L" vizuvoziv://x"), 0);
    DestroyWindow(window);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

struct RegValue {
    DWORD type = 0;
    DWORD bytes = 0;
    std::wstring text;
};

// Reads a value under HKEY_CURRENT_USER into a 2048-character buffer; on any failure the fields
// stay zero or empty, so a missing key reads as type 0.
RegValue read_value(const std::wstring& key_path, const wchar_t* name) {
    RegValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return value;
    }
    wchar_t data[2048] = {};
    // bytes goes in as the buffer size and comes back as the stored size, including the
    // terminating NUL.
    value.bytes = sizeof(data);
    if (RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data),
                         &value.bytes) == ERROR_SUCCESS) {
        value.text = data;
    }
    RegCloseKey(key);
    return value;
}

void expect_registration_names(const std::wstring& program) {
    const std::wstring base = L"Software\\Classes\\vizuvoziv";
    auto name = read_value(base, L"");
    EXPECT_EQ(name.type, DWORD(REG_SZ));
    EXPECT_EQ(name.text, L"URL:ai.bremholt.desktop protocol");
    auto protocol = read_value(base, L"URL Protocol");
    EXPECT_EQ(protocol.type, DWORD(REG_SZ));
    // The URL Protocol value is an empty string: its 2 bytes are only the UTF-16 NUL.
    EXPECT_EQ(protocol.bytes, 2u);
    EXPECT_EQ(protocol.text, L"");
    auto icon = read_value(base + L"\\DefaultIcon", L"");
    EXPECT_EQ(icon.text, program + L",0");
    // Requires exactly one NUL after the text; for example, a 20-character path plus ",0" is 22
    // characters, so (22 + 1) * 2 = 46 bytes.
    EXPECT_EQ(icon.bytes, (icon.text.size() + 1) * 2);
    auto command = read_value(base + L"\\shell\\open\\command", L"");
    EXPECT_EQ(command.type, DWORD(REG_SZ));
    // The command quotes both the program path and %1, so paths and links with spaces stay whole.
    EXPECT_EQ(command.text, L"\"" + program + L"\" \"%1\"");
}

// Registration runs inside the peer, so the path written is that of the registering program.
TEST(Win32SchemeRegistration, WritesTheThreeKeysAndFollowsTheProgramWhenItMoves) {
    EXPECT_EQ(run_peer(L"register", "", quote_arg(peer_path())), 0);
    // A plain path is registered as it stands, without the verbatim prefix.
    expect_registration_names(peer_path());

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring moved_dir = std::wstring(temp) + L"corvel moved";
    CreateDirectoryW(moved_dir.c_str(), nullptr);
    std::wstring moved = moved_dir + L"\\corvel.exe";
    // Copies to a folder with a space in its name; registering from there must rewrite every key
    // with the new path.
    ASSERT_TRUE(CopyFileW(peer_path().c_str(), moved.c_str(), FALSE));
    EXPECT_EQ(run_peer(L"register", "", quote_arg(moved), L"", moved), 0);
    expect_registration_names(moved);

    // Registering again from the first location must move every key back.
    EXPECT_EQ(run_peer(L"register", "", quote_arg(peer_path())), 0);
    expect_registration_names(peer_path());
}

}  // namespace
