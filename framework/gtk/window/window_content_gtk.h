// What a window holds: a vertical box with its web view and, above it while the window has a
// menu, its menu bar (menus/menu_bar_gtk.h draws the bar). The web view keeps the rest of the
// window, so a window's inner size is the web view's: its size less the bar's height.
#pragma once

#include <webkit2/webkit2.h>

// Event-loop thread, when the window is made: the box, with the web view in it.
void place_web_view(GtkWindow* window, WebKitWebView* web_view);

// The box, or null for a window that place_web_view has not filled.
GtkBox* content_box(GtkWindow* window);

// The height in logical pixels of the window's menu bar, 0 without one.
int menu_bar_height(GtkWindow* window);
void set_menu_bar_height(GtkWindow* window, int height);
