/*
 * Connects each window's toolkit signals to small callbacks that recover the window's state from
 * the shared user-data pointer and forward it to the handlers. Every connection gets the same
 * state pointer, so the state has to stay valid until on_destroy disconnects them. Return values
 * pass straight through, so a handler's TRUE is what WebKit sees for the signal.
 */
#include "web_view_signals_gtk.h"

#include "command_channel_gtk.h"
#include "web_process_messages_gtk.h"
#include "web_view_handlers_gtk.h"
#include "window_geometry_gtk.h"

namespace {

// Each callback here is connected only in connect_window_signals, always with a WindowState
// pointer as data.
WindowState& state_of(gpointer data) {
    return *static_cast<WindowState*>(data);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    handle_load_changed(state_of(data), event);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
    return handle_load_failed(state_of(data), failing_uri, error);
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    return handle_web_process_message(state_of(data), message);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    return handle_decide_policy(state_of(data), decision, type);
}

void on_resource_load_started(WebKitWebView*, WebKitWebResource* resource,
                              WebKitURIRequest* request, gpointer data) {
    handle_resource_load_started(state_of(data), resource, request);
}

// Returning null tells WebKit that no new web view was made, so window.open never gets one.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    handle_window_open(state_of(data), action);
    return nullptr;
}

// The web view's handlers are disconnected before forget_window, so no later web view signal can
// reach the state through this pointer.
void on_destroy(GtkWidget*, gpointer data) {
    auto& state = state_of(data);
    g_signal_handlers_disconnect_by_data(state.web_view, data);
    state.runtime->forget_window(state);
}

}  // namespace

// GTK runs a signal's handlers in the order they were connected. The placement's destroy handler
// comes first because the last one, on_destroy here, frees the state both are given.
void connect_window_signals(WindowState& state) {
    connect_placement_signals(state);
    gpointer data = &state;
    g_signal_connect(state.web_view, "load-changed", G_CALLBACK(on_load_changed), data);
    g_signal_connect(state.web_view, "load-failed", G_CALLBACK(on_load_failed), data);
    g_signal_connect(state.web_view, "decide-policy", G_CALLBACK(on_decide_policy), data);
    g_signal_connect(state.web_view, "resource-load-started", G_CALLBACK(on_resource_load_started),
                     data);
    g_signal_connect(state.web_view, "create", G_CALLBACK(on_create), data);
    g_signal_connect(state.web_view, "user-message-received", G_CALLBACK(on_user_message), data);
    g_signal_connect(state.window, "destroy", G_CALLBACK(on_destroy), data);
    connect_command_channel(state);
}
