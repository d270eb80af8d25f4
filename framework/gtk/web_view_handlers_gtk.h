// What a window does when its web view reports something: page-load notices, navigation
// decisions and requests for new windows.
#pragma once

#include "gtk_runtime.h"

// Started loads are reported at once; a finished load only when it completed. After a failed
// load (network or TLS error) neither WebKit's empty finished event nor its error page is
// reported. A load that fails with a network or TLS error is reported to the load-failed handler;
// one that was cancelled (replaced, stopped, refused at its start) or that a policy decision
// ended (a refused response) is not.
void handle_load_changed(WindowState& state, WebKitLoadEvent event);
void handle_load_failed(WindowState& state, const char* failing_uri, const GError* error);

// Returns TRUE when the decision was taken here (ignored), FALSE to leave it to WebKit.
// Link clicks meant for a new window go to the default handler. A top-frame page keeps the
// decision taken when its load began; one that redirects led to another address goes to the
// navigation handler again.
gboolean handle_decide_policy(WindowState& state, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type);

// WebKitGTK does not say which frame a navigation decision is for, but the start of the main
// resource's load is the top frame's: the window's navigation handler decides there, and a
// refused load is stopped before anything of it is shown.
void handle_resource_load_started(WindowState& state, WebKitWebResource* resource,
                                  WebKitURIRequest* request);

// window.open(): never a new web view; a web, mail or phone address goes to the default handler.
void handle_window_open(WebKitNavigationAction* action);
