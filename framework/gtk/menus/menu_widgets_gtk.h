// GTK widgets for the nodes of the menu store. Every item is drawn afresh from the store; an
// item's signal carries the node's handle, never a pointer into the store.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "app.h"
#include "menu_model.h"

// The menu's items into the shell (a GtkMenuBar or a GtkMenu), accelerators into the group
// (none when null). Choosing an item acts in the window named.
void fill_menu_shell(const AppRef& app, GtkMenuShell* shell, const MenuNode& menu,
                     GtkAccelGroup* accelerators, const std::string& window);

// A GdkPixbuf of the image; the caller owns it.
GdkPixbuf* pixbuf_of(const RgbaImage& image);
