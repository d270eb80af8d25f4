/*
 * Connects each window's web view to the command layer on the UI side. A page call arrives with
 * the window it came from and is answered through gtk_commands(). The receiver carries the window
 * label and the last committed page address, and the reply travels back on the same user message.
 * Events go the other way: serve_page_events installs a sender in the page holdings and an event
 * sink in the shared app state, and each event becomes a user message to the listening window's
 * web view. A committed load clears what that window label held for its previous page.
 */
#include "command_channel_gtk.h"

#include "app_commands.h"
#include "app_shared.h"
#include "commands_gtk.h"
#include "event_commands.h"
#include "menu_bar_gtk.h"
#include "menu_commands.h"
#include "page_holdings.h"
#include "path_commands.h"
#include "platform_answers.h"
#include "tray_commands.h"
#include "tray_gtk.h"
#include "web_process_protocol.h"
#include "window_lookup_gtk.h"

namespace {

// The window keeps only a weak reference to its application, so once the app is gone this yields
// nullopt and the callers do nothing.
std::optional<AppRef> app_of(const NativeWindow& window) {
    if (auto shared = window.app.lock()) return AppRef{shared};
    return std::nullopt;
}

void send_page_event(const AppRef& app, std::uint64_t id, const PageListener& listener,
                     std::string_view event, const std::string& payload) {
    // The event name is copied into an owned string because the string_view may not outlive this
    // call. The window is looked up by label when the task runs, so a window that is no longer
    // open makes the task return without sending.
    run_on_event_loop(app, [app, id, listener, event = std::string(event), payload] {
        NativeWindow* state = open_window(app, listener.window);
        if (!state) return;
        // The parameters follow PAGE_EVENT_TYPE: listener id, event name, payload, then the
        // listener's address. The reply callback is null, so no answer is awaited.
        GVariant* parameters = g_variant_new(PAGE_EVENT_TYPE, guint64(id), event.c_str(),
                                             payload.c_str(), listener.address.c_str());
        webkit_web_view_send_message_to_page(
            state->web_view, webkit_user_message_new(PAGE_EVENT_MESSAGE, parameters), nullptr,
            nullptr, nullptr);
    });
}

}  // namespace

void note_committed_page(const NativeWindow& window, PageChannel& channel) {
    // A web view with no URI records an empty address rather than keeping a null pointer.
    const char* uri = webkit_web_view_get_uri(window.web_view);
    channel.committed_address = uri ? uri : "";
    // Holdings, menus and trays are keyed by window label, so each commit discards what the
    // previous page in this window created.
    if (auto app = app_of(window)) {
        drop_page_holdings(*app, window.label);
        drop_page_menus(*app, window.label);
        drop_page_trays(*app, window.label);
    }
}

void answer_page_call(const NativeWindow& window, const PageChannel& channel,
                      WebKitUserMessage* message, const char* call) {
    auto app = app_of(window);
    if (!app) return;
    // The window label fills both receiver fields. The address is the committed one, not whatever
    // URI the web view reports at call time.
    CallReceiver receiver{window.label, window.label, channel.committed_address};
    // Whatever text answer_command_call returns is sent as the message's reply. When the app is
    // gone, no reply is sent.
    std::string reply = answer_command_call(*app, gtk_commands(), receiver, call);
    webkit_user_message_send_reply(
        message,
        webkit_user_message_new(COMMAND_REPLY_MESSAGE, g_variant_new_string(reply.c_str())));
}

void serve_page_events(const AppRef& app) {
    serve_menus(app);
    serve_trays(app);
    // The sender captures only a weak pointer, so the holdings stored inside the app do not keep
    // the app alive through their own callback. After the app is gone, a send does nothing.
    std::weak_ptr<AppShared> weak = app.shared;
    page_holdings(app).send = [weak](std::uint64_t id, const PageListener& listener,
                                     std::string_view event, const std::string& payload) {
        if (auto shared = weak.lock())
            send_page_event(AppRef{shared}, id, listener, event, payload);
    };
    // page_event_sink is written while app.shared->mutex is held; the lock lasts until the
    // function returns.
    std::lock_guard lock(app.shared->mutex);
    app.shared->page_event_sink = [](const AppRef& app, std::string_view event,
                                     const std::string& payload) {
        send_to_page_listeners(app, event, payload);
    };
}

const CommandTable& gtk_commands() {
    // A function-local static: the table is built once, on first use, and every later call shares
    // it. A later add_ call that writes the same command name replaces the earlier handler.
    static const CommandTable commands = [] {
        CommandTable table;
        add_app_commands(table);
        add_event_commands(table);
        add_path_commands(table);
        add_window_commands(table);
        add_webview_commands(table);
        add_image_commands(table);
        add_menu_commands(table);
        add_tray_commands(table);
        add_platform_answers(table);
        add_devtools_command(table);
        return table;
    }();
    return commands;
}
