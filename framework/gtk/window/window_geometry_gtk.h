// A window's notices to the application: moves and resizes once they have settled, close
// requests, and its creation. The signals come from window_signals_gtk.cpp.
#pragma once

#include "app.h"
#include "native_window_gtk.h"

// Event-loop thread, from the window's "configure-event": a move or resize, reported once the
// window system has been quiet for a moment, and only when it changed the geometry.
void handle_configure(NativeWindow& w);
// Event-loop thread, from "delete-event": the user asks to close the window.
void handle_delete(NativeWindow& w);
// Event-loop thread, from "destroy": nothing more is reported, so the state may go.
void handle_window_destroyed(NativeWindow& w);

// Event-loop thread: the notice that a window was created, or that closing it was requested.
void report_window(NativeWindow& w, WindowNoticeKind kind);
