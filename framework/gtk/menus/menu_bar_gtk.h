// The menu store drawn with GTK: a window's menu is a GtkMenuBar above its web view, in a box,
// with the accelerators in a GtkAccelGroup of the window; popped-up menus are GtkMenus. The
// web view keeps the rest of the window, so a window's inner size stays the web view's.
#pragma once

#include <webkit2/webkit2.h>

#include "app.h"
#include "gtk_runtime.h"

// Event-loop thread, when the window is made: the box that holds the web view and, later, the
// menu bar above it.
void place_web_view(GtkWindow* window, WebKitWebView* web_view);

// The height in logical pixels of the window's menu bar, 0 without one.
int menu_bar_height(GtkWindow* window);

// Hands the store the drawing hooks. Event-loop thread, before the first page calls.
void serve_menus(const AppRef& app);

// Event-loop thread: draws the menu the window should show now (its own or the app's).
void draw_window_menu(WindowState& state);
