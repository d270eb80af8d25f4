/*
 * Gives the process its single-instance role on Windows. The first process to create the named
 * mutex keeps it and makes a zero-sized window whose procedure decodes each WM_COPYDATA carrying
 * HANDOFF_TAG and passes it to the sink. A later process finds that window by class and title and
 * sends it its own working directory and arguments. InstanceHold ties the mutex and window to the
 * claim's lifetime. The HandoffReceiver holding the sink sits in the window's user data from
 * WM_CREATE until WM_DESTROY.
 */
#include "instance_transport_win32.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

#include "instance_names.h"
#include "wide_text_win32.h"

struct InstanceHold {
    HANDLE mutex = nullptr;
    HWND window = nullptr;

    // Releasing before closing gives up the ownership taken by CreateMutexW(..., TRUE). Destroying
    // the window sends WM_DESTROY, which frees the receiver.
    ~InstanceHold() {
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
        if (window) DestroyWindow(window);
    }
};

namespace {

// What the hand-off window owns: freed when the window is destroyed.
struct HandoffReceiver {
    HandoffSink sink;
};

LRESULT receive_copydata(HWND window, const COPYDATASTRUCT* data) {
    // Every path returns 1, so the sender's SendMessageW result does not tell ignored messages
    // from handled ones.
    if (!data || data->dwData != HANDOFF_TAG) return 1;
    auto* receiver = reinterpret_cast<HandoffReceiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!receiver) return 1;
    // A null lpData is read as an empty message rather than as cbData bytes at a null address.
    std::string_view bytes(static_cast<const char*>(data->lpData), data->lpData ? data->cbData : 0);
    receiver->sink(decode_handoff(bytes));
    return 1;
}

}  // namespace

LRESULT CALLBACK handoff_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE: {
            auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            // lpCreateParams is the receiver handed to CreateWindowExW. Storing it here is what
            // lets WM_COPYDATA and WM_DESTROY find it.
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return 0;
        }
        case WM_COPYDATA:
            return receive_copydata(window, reinterpret_cast<const COPYDATASTRUCT*>(lparam));
        case WM_DESTROY:
            delete reinterpret_cast<HandoffReceiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            // Cleared so that any later message sees no receiver instead of freed memory.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

namespace {

// The current directory; empty when it cannot be read or is not valid UTF-16.
std::string current_directory_text() {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring dir(size, L'\0');
    DWORD length = GetCurrentDirectoryW(size, dir.data());
    // When the result is at least size, the directory grew between the two calls and the buffer
    // was too small. That case is treated like a failed read.
    if (length == 0 || length >= size) return {};
    dir.resize(length);
    auto text = utf8_from_wide(dir, Utf16Errors::Reject);
    return text ? *text : std::string();
}

std::vector<std::string> command_line_args() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; argv && i < count; ++i) {
        args.push_back(*utf8_from_wide(argv[i], Utf16Errors::Replace));
    }
    // CommandLineToArgvW returns the whole array as one allocation, freed here in one call.
    LocalFree(argv);
    return args;
}

void send_handoff(HWND window) {
    auto text = encode_handoff(current_directory_text(), command_line_args());
    COPYDATASTRUCT data{};
    data.dwData = HANDOFF_TAG;
    data.cbData = static_cast<DWORD>(text.size());
    data.lpData = text.data();
    // SendMessageW blocks until the receiving window procedure returns. The sink has therefore run
    // before this returns, and `text` outlives the read.
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

HWND create_handoff_window(const std::wstring& class_name, const std::wstring& window_name,
                           HandoffSink sink) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(WNDCLASSEXW);
    window_class.lpfnWndProc = handoff_window_proc;
    window_class.hInstance = module;
    window_class.lpszClassName = class_name.c_str();
    // The result is not checked. CreateWindowExW below is what reports a class that cannot be
    // used.
    RegisterClassExW(&window_class);
    auto* receiver = new HandoffReceiver{std::move(sink)};
    HWND window = CreateWindowExW(
        WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, class_name.c_str(),
        window_name.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, module, receiver);
    if (!window) {
        // No WM_CREATE stored it, so no WM_DESTROY will free it.
        delete receiver;
        return nullptr;
    }
    // The style is replaced after creation. Zero size together with WS_EX_TRANSPARENT and
    // WS_EX_NOACTIVATE keeps the window from taking clicks or focus.
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    return window;
}

}  // namespace

InstanceClaim claim_instance_win32(std::string_view identifier, HandoffSink sink) {
    auto names = instance_names(identifier);
    auto mutex_name = wide_from_utf8(names.mutex);
    auto class_name = wide_from_utf8(names.window_class);
    auto window_name = wide_from_utf8(names.window);

    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutex_name.c_str());
    // In this case CreateMutexW still returns a handle to the existing mutex, not owned. It stays
    // open, as the header describes for an independent instance.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        HWND running = FindWindowW(class_name.c_str(), window_name.c_str());
        // With no matching window nothing can receive the hand-off, so the process runs
        // independently.
        if (!running) return InstanceClaim{InstanceRole::Independent, nullptr};
        send_handoff(running);
        return InstanceClaim{InstanceRole::Sender, nullptr};
    }
    auto hold = std::make_shared<InstanceHold>();
    hold->mutex = mutex;
    // If window creation failed, the role is still First, holding only the mutex, and this
    // instance receives nothing.
    hold->window = create_handoff_window(class_name, window_name, std::move(sink));
    return InstanceClaim{InstanceRole::First, std::move(hold)};
}
