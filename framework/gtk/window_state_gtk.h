// One open window of the GTK runtime, made of each part's own state. The runtime owns it and the
// window's signals are given it; each part sees only its own state and the NativeWindow.
#pragma once

#include <functional>

#include "command_channel_gtk.h"
#include "native_window_gtk.h"
#include "web_view_handlers_gtk.h"

struct WindowState {
    NativeWindow native;
    WebViewState view;
    PageChannel channel;
    // Run last when the window is destroyed: drops it from the runtime, which frees this state.
    std::function<void(const WindowState&)> forget;
};
