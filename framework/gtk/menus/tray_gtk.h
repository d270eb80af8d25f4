// Tray icons as StatusNotifierItems through libayatana-appindicator3, with their menus over
// dbusmenu. An icon is shown only while a StatusNotifier host is on the session bus.
#pragma once

#include "app.h"

// Hands the tray store its native hooks. Event-loop thread, before the first page calls.
void serve_trays(const AppRef& app);

// Event-loop thread: the tray menus drawn afresh after the menu store changed.
void redraw_tray_menus(const AppRef& app);
