// One open window as the parts of the GTK runtime see it: its names, its toolkit objects and its
// placement as last reported. Created, used and destroyed on the event-loop thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "window_operations.h"

struct AppShared;

struct NativeWindow {
    std::weak_ptr<AppShared> app;
    std::string label;
    // The origin of the address the web view was created on, for the local page protocol.
    std::string origin;
    GtkWindow* window = nullptr;        // a toplevel, owned by GTK until destroyed
    WebKitWebView* web_view = nullptr;  // the window's web view, in its content box
    // Placement as last reported by configure events, to report only changes. A hidden window's
    // position from GTK is stale, so the last known one is kept here (set by moves too).
    std::optional<PhysicalPosition> reported_outer;
    std::optional<PhysicalSize> reported_inner;
    std::optional<PhysicalPosition> known_outer;
    guint pending_report = 0;  // the timeout that reports settled geometry, while one is due
};
