/*
 * Connects a window's toolkit signals to the handlers of its parts. Every callback receives the
 * same WindowState pointer and passes the native window, the web view's state or the page channel
 * on to the right handler. The return values decide whether GTK and WebKit carry on with their own
 * handling. On destroy, the geometry part is told first, every handler using that pointer is
 * disconnected, and forget then frees the state.
 */
#include "window_signals_gtk.h"

#include <variant>

#include "web_process_messages_gtk.h"
#include "window_geometry_gtk.h"

namespace {

WindowState& state_of(gpointer data) {
    // The pointer is the one connect_window_signals registered, and it stays valid until forget
    // runs.
    return *static_cast<WindowState*>(data);
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    handle_configure(state_of(data).native);
    // FALSE lets GTK carry on handling the event.
    return FALSE;
}

// The user closes the window: report it, then let GTK destroy it.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    handle_delete(state_of(data).native);
    // Returning FALSE lets GTK destroy the window, which emits destroy and so reaches on_destroy.
    return FALSE;
}

// The web view's part sees a load first, then the channel learns of a committed page.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& state = state_of(data);
    handle_load_changed(state.native, state.view, event);
    // Only a committed load reaches the channel; every other load event stops at the web view's
    // part.
    if (event == WEBKIT_LOAD_COMMITTED) note_committed_page(state.native, state.channel);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
    auto& state = state_of(data);
    return handle_load_failed(state.native, state.view, failing_uri, error);
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    auto& state = state_of(data);
    auto read = read_web_process_message(message);
    // A message that cannot be read is left for WebKit to handle. Every readable message counts as
    // handled, even one of a kind neither branch takes.
    if (!read) return FALSE;
    if (auto* refused = std::get_if<RefusedNavigation>(&*read)) {
        handle_refused_in_web_process(state.view, refused->uri);
    } else if (auto* call = std::get_if<CommandCall>(&*read)) {
        answer_page_call(state.native, state.channel, message, call->call);
    }
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    return handle_decide_policy(state_of(data).view, decision, type);
}

void on_resource_load_started(WebKitWebView*, WebKitWebResource* resource,
                              WebKitURIRequest* request, gpointer data) {
    auto& state = state_of(data);
    handle_resource_load_started(state.native, state.view, resource, request);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    handle_window_open(state_of(data).view, action);
    // Returning null tells WebKit to open no new view; any opening is left to handle_window_open.
    return nullptr;
}

// The geometry's part stops its pending report before the state it points to is freed, which
// forget does last.
void on_destroy(GtkWidget* widget, gpointer data) {
    auto& state = state_of(data);
    handle_window_destroyed(state.native);
    // Disconnecting by data removes every handler this file connected on each object, so no later
    // signal from the window or the web view reaches the freed state.
    g_signal_handlers_disconnect_by_data(widget, data);
    g_signal_handlers_disconnect_by_data(state.native.web_view, data);
    // forget frees the state, so nothing after it may use state or data.
    state.forget(state);
}

}  // namespace

void connect_window_signals(WindowState& state) {
    // The address of state is stored with every handler, so the WindowState must not move or be
    // freed before on_destroy runs.
    gpointer data = &state;
    GtkWindow* window = state.native.window;
    WebKitWebView* web_view = state.native.web_view;
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), data);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), data);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), data);
    g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), data);
    g_signal_connect(web_view, "load-failed", G_CALLBACK(on_load_failed), data);
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), data);
    g_signal_connect(web_view, "resource-load-started", G_CALLBACK(on_resource_load_started), data);
    g_signal_connect(web_view, "create", G_CALLBACK(on_create), data);
    g_signal_connect(web_view, "user-message-received", G_CALLBACK(on_user_message), data);
}
