// What a window does when its web view reports something: page-load notices, navigation
// decisions and requests for new windows.
#pragma once

#include <optional>
#include <string>

#include "app.h"
#include "load_tracker.h"
#include "native_window_gtk.h"

// What the application asked to hear of every web view; the runtime's, set once at build_app.
struct WebViewHooks {
    PageLoadHandler page_load;
    LoadFailedHandler load_failed;
    ExternalLinkHandler external_link;
};

// What the navigation handler said about the top frame's page when its load began.
struct TopFrameDecision {
    std::string uri;
    bool allowed = true;
};

// A top-frame request is decided twice: by the web process before the request leaves, and by
// the UI when its load starts. Whichever refuses it first hands the address to the navigation
// handler and records it here, so that the other's refusal of the same address does not hand it
// on a second time.
enum class PolicyLine { WebProcess, Ui };
struct PendingHandOff {
    std::string uri;
    PolicyLine line;
};

// One web view's navigation state. Event-loop thread only.
struct WebViewState {
    const WebViewHooks* hooks = nullptr;  // the runtime's, which outlives every window
    NavigationHandler navigation_handler;
    LoadTracker loads;
    TopFrameDecision top_frame;
    std::optional<PendingHandOff> hand_off;
};

// Started loads are reported at once; a finished load only when it completed. After a failed
// load (network or TLS error) neither WebKit's empty finished event nor its error page is
// reported.
// A load that the web process pointed at REFUSED_NAVIGATION_URI fails without an error page
// (TRUE: handled). A load that fails with a network or TLS error is reported to the load-failed
// handler, and then shows no error page either; a refused one, one that was cancelled (replaced,
// stopped) or one that a policy decision ended (a refused response) is not, and keeps WebKit's.
void handle_load_changed(const NativeWindow& window, WebViewState& state, WebKitLoadEvent event);
gboolean handle_load_failed(const NativeWindow& window, WebViewState& state,
                            const char* failing_uri, const GError* error);

// Returns TRUE when the decision was taken here (ignored), FALSE to leave it to WebKit.
// Link clicks meant for a new window go to the default handler; other navigation actions do not
// say which frame they are for and are left alone (an iframe's own links navigate the iframe).
// A top-frame page keeps the decision taken when its load began; one that redirects led to
// another address goes to the navigation handler again.
gboolean handle_decide_policy(WebViewState& state, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type);

// The UI's line, behind the web process's: the start of the main resource's load is the top
// frame's; the window's navigation handler decides there, and a refused load is stopped before
// anything of it is shown. An address the URL parser rejects is refused when it is a web one.
// The address reaches the handler once per attempt, whichever line refuses it first.
void handle_resource_load_started(const NativeWindow& window, WebViewState& state,
                                  WebKitWebResource* resource, WebKitURIRequest* request);

// The web process stopped a top-frame request of the window (web_process_protocol.h): its
// address goes to the navigation handler, which hands it to the browser, unless the UI's line
// already did for this attempt. Nothing opens for an address the URL parser rejects.
void handle_refused_in_web_process(WebViewState& state, const char* uri);

// window.open(): never a new web view; with a user gesture, a web, mail or phone address goes to
// the default handler; without one nothing opens.
void handle_window_open(const WebViewState& state, WebKitNavigationAction* action);
