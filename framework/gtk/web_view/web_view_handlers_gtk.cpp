#include "web_view_handlers_gtk.h"

#include "app_shared.h"
#include "engine_address.h"
#include "external_links.h"
#include "url.h"
#include "web_process_protocol.h"

namespace {

void report_page_load(const NativeWindow& w, const WebViewState& state, LoadPhase phase,
                      std::optional<std::string> uri) {
    if (!uri || !state.hooks->page_load) return;
    auto shared = w.app.lock();
    if (!shared) return;
    state.hooks->page_load(WindowRef{AppRef{shared}, w.label},
                           PageLoadNotice{std::move(*uri), phase});
}

// Network, resolver, socket and TLS errors; not a cancelled load, nor one that a policy
// decision, a plug-in or a download ended.
bool is_network_failure(const GError* error) {
    if (!error) return false;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return false;
    }
    return error->domain != WEBKIT_POLICY_ERROR && error->domain != WEBKIT_PLUGIN_ERROR &&
           error->domain != WEBKIT_DOWNLOAD_ERROR;
}

bool report_load_failed(const NativeWindow& w, const WebViewState& state, const char* failing_uri) {
    if (!failing_uri || !*failing_uri || !state.hooks->load_failed) return false;
    if (state.top_frame.uri == failing_uri && !state.top_frame.allowed) return false;
    auto shared = w.app.lock();
    if (!shared) return false;
    state.hooks->load_failed(WindowRef{AppRef{shared}, w.label}, LoadFailedNotice{failing_uri});
    return true;
}

std::string current_uri(WebKitWebView* web_view) {
    const char* uri = webkit_web_view_get_uri(web_view);
    return uri ? uri : "";
}

Result<Url> request_url(WebKitNavigationAction* action) {
    return parse_url(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
}

LinkClick link_click(WebKitNavigationAction* action, LinkTarget target) {
    auto modifiers = webkit_navigation_action_get_modifiers(action);
    return LinkClick{
        .button = webkit_navigation_action_get_mouse_button(action),
        .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
        .shift = (modifiers & GDK_SHIFT_MASK) != 0,
        .alt = (modifiers & GDK_MOD1_MASK) != 0,
        .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
        .target = target,
    };
}

WebKitNavigationAction* action_of(WebKitPolicyDecision* decision) {
    return webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}

void open_external_link(const WebViewState& state, const Url& url) {
    if (state.hooks->external_link) state.hooks->external_link(url);
}

gboolean divert_link_click(const WebViewState& state, WebKitPolicyDecision* decision,
                           LinkTarget target) {
    auto* action = action_of(decision);
    if (webkit_navigation_action_get_navigation_type(action) !=
        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        return FALSE;
    }
    auto url = request_url(action);
    if (!url || !hands_click_to_system(link_click(action, target), url_scheme(*url))) return FALSE;
    webkit_policy_decision_ignore(decision);
    open_external_link(state, *url);
    return TRUE;
}

// True (and forgotten) when the other line has already handed the address on for the load
// under way: both lines see a refused first request, the UI when its load starts and the web
// process when it stops the request.
bool taken_by_other_line(std::optional<PendingHandOff>& pending, std::string_view uri,
                         PolicyLine line) {
    if (!pending || pending->line == line || pending->uri != uri) return false;
    pending.reset();
    return true;
}

// The UI's line: the handler decides (and hands a refused address on) unless the web process
// has just refused the same address and handed it on already.
bool ui_line_allows(WebViewState& state, const char* uri) {
    if (!state.navigation_handler) return true;
    if (taken_by_other_line(state.hand_off, uri, PolicyLine::Ui)) return false;
    bool allowed = engine_address_allowed(uri, state.navigation_handler);
    if (!allowed) state.hand_off = PendingHandOff{uri, PolicyLine::Ui};
    return allowed;
}

// The top frame's page as it arrives: the decision taken when its load began holds for the same
// address; an address that redirects led to goes to the UI's line again.
gboolean check_top_frame_page(WebViewState& state, WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
    const char* uri =
        webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(decision));
    bool allowed =
        state.top_frame.uri == uri ? state.top_frame.allowed : ui_line_allows(state, uri);
    if (allowed) return FALSE;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

}  // namespace

void handle_load_changed(const NativeWindow& w, WebViewState& state, WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_STARTED) {
        state.hand_off.reset();
        auto uri = note_load_started(state.loads, current_uri(w.web_view));
        report_page_load(w, state, LoadPhase::Started, std::move(uri));
    } else if (event == WEBKIT_LOAD_FINISHED) {
        auto uri = note_load_finished(state.loads, current_uri(w.web_view));
        report_page_load(w, state, LoadPhase::Finished, std::move(uri));
    }
}

gboolean handle_load_failed(const NativeWindow& w, WebViewState& state, const char* failing_uri,
                            const GError* error) {
    note_load_failed(state.loads);
    if (g_strcmp0(failing_uri, REFUSED_NAVIGATION_URI) == 0) return TRUE;
    // A reported failure is the handler's to answer: WebKit's error page, loading meanwhile,
    // would swallow the navigation the handler makes.
    return is_network_failure(error) && report_load_failed(w, state, failing_uri);
}

void handle_refused_in_web_process(WebViewState& state, const char* uri) {
    if (!state.navigation_handler) return;
    if (taken_by_other_line(state.hand_off, uri, PolicyLine::WebProcess)) return;
    state.hand_off = PendingHandOff{uri, PolicyLine::WebProcess};
    (void)engine_address_allowed(uri, state.navigation_handler);
}

gboolean handle_decide_policy(WebViewState& state, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            if (divert_link_click(state, decision, LinkTarget::SameWindow)) return TRUE;
            note_navigation_decision(
                state.loads, webkit_uri_request_get_uri(
                                 webkit_navigation_action_get_request(action_of(decision))));
            return FALSE;
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            return divert_link_click(state, decision, LinkTarget::NewWindow);
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return check_top_frame_page(state, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    }
    return FALSE;
}

void handle_resource_load_started(const NativeWindow& w, WebViewState& state,
                                  WebKitWebResource* resource, WebKitURIRequest* request) {
    if (resource != webkit_web_view_get_main_resource(w.web_view)) return;
    const char* uri = webkit_uri_request_get_uri(request);
    state.top_frame = TopFrameDecision{uri, ui_line_allows(state, uri)};
    if (!state.top_frame.allowed) webkit_web_view_stop_loading(w.web_view);
}

void handle_window_open(const WebViewState& state, WebKitNavigationAction* action) {
    // A link click that reaches here was not one for the default handler.
    if (webkit_navigation_action_get_navigation_type(action) ==
        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        return;
    }
    if (!webkit_navigation_action_is_user_gesture(action)) return;
    auto url = request_url(action);
    if (url && is_external_link_scheme(url_scheme(*url))) open_external_link(state, *url);
}
