// What a window does when its web view reports something: page-load notices, navigation
// decisions and requests for new windows.
#pragma once

#include "gtk_runtime.h"

// Started loads are reported at once; a finished load only when it completed. After a failed
// load (network or TLS error) neither WebKit's empty finished event nor its error page is
// reported.
void handle_load_changed(WindowState& state, WebKitLoadEvent event);
void handle_load_failed(WindowState& state);

// Returns TRUE when the decision was taken here (ignored), FALSE to leave it to WebKit.
// Link clicks meant for a new window go to the default handler; the window's navigation
// handler decides on every top-frame page before it is shown.
gboolean handle_decide_policy(WindowState& state, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type);

// window.open(): never a new web view; a web, mail or phone address goes to the default handler.
void handle_window_open(WebKitNavigationAction* action);
