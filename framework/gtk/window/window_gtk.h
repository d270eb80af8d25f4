// Builds the toolkit side of one window: a GtkWindow holding a WebKitWebView.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "native_window_gtk.h"
#include "window_icon.h"

// Event-loop thread. Creates the window with the options' look and the scripts injected at
// document start in the top frame of every page and link preconnects off; loads nothing and
// shows nothing yet. GTK owns the window from here until it is destroyed. Of the result only the
// window and the web view are set.
NativeWindow create_native_window(WebKitWebContext* context, const WindowOptions& options,
                                  const std::vector<std::string>& scripts,
                                  const std::optional<WindowIcon>& icon);

// Shows the window as the options ask: visible or not, taking the focus or not.
void present_native_window(const NativeWindow& native, const WindowOptions& options);
