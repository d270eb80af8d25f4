// The menu store drawn with GTK: a window's menu is a GtkMenuBar above its web view, in the
// window's content box (window_content_gtk.h), with the accelerators in a GtkAccelGroup of the
// window; popped-up menus are GtkMenus.
#pragma once

#include "app.h"
#include "native_window_gtk.h"

// Hands the store the drawing hooks. Event-loop thread, before the first page calls.
void serve_menus(const AppRef& app);

// Event-loop thread: draws the menu the window should show now (its own or the app's).
void draw_window_menu(const NativeWindow& window);
