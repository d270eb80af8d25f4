// Finding an open window by its label or its web view, for the parts of the runtime that act on
// a window no signal handed them (a page's command, a menu item, an event for a page).
#pragma once

#include <functional>
#include <string_view>

#include "app.h"
#include "native_window_gtk.h"

struct WindowLookup {
    std::function<NativeWindow*(std::string_view label)> by_label;
    std::function<NativeWindow*(WebKitWebView* web_view)> by_web_view;
};

// Once, by the runtime, while the application is built.
void set_window_lookup(const AppRef& app, WindowLookup lookup);

// Event-loop thread: the open window, or null when there is none (or no lookup yet).
NativeWindow* open_window(const AppRef& app, std::string_view label);
NativeWindow* window_of_web_view(const AppRef& app, WebKitWebView* web_view);
