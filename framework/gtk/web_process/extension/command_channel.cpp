/*
 * Gives each page's main frame a command channel between its scripts and the UI process. When the
 * main frame's window object is cleared, install_in_document binds native_invoke to a new
 * CallOrigin for that document, runs PAGE_SIDE with it to define the page's global, and keeps the
 * returned deliver function in a Document attached to the page, replacing the previous one. A
 * page's invoke goes through native_invoke, which checks the arguments, stamps the call with the
 * document's address and number, and sends it to the view; on_reply settles the page's callback.
 * Events from the UI arrive in on_page_message, connected per page at creation, and reach deliver
 * only while their address matches the stored document's.
 */
#include "command_channel.h"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "command_call.h"
#include "web_process_protocol.h"

namespace {

// Key under which the page object holds its current Document; setting it again frees the previous
// Document through drop_document.
constexpr char DOCUMENT_KEY[] = "corvel-command-document";

// Runs before the page's own scripts. It returns the function the extension delivers events
// through; the page's global offers the calls only.
constexpr char PAGE_SIDE[] = R"JS((function (native) {
  'use strict';
  const handlers = new Map();
  const invoke = (command, args) => new Promise((resolve, reject) => {
    native(command, args === undefined ? {} : args, (text) => {
      const reply = JSON.parse(text);
      if (reply.ok) return resolve(reply.result);
      const error = new Error(reply.error);
      error.kind = reply.kind;
      reject(error);
    });
  });
  const api = Object.freeze({
    invoke,
    listen: (event, handler) => invoke('event.listen', { event }).then((id) => {
      handlers.set(id, handler);
      return id;
    }),
    unlisten: (id) => { handlers.delete(id); return invoke('event.unlisten', { id }); },
  });
  Object.defineProperty(window, '__CORVEL_IPC__', { value: api });
  return (id, event, payload) => {
    const handler = handlers.get(id);
    if (handler) handler({ event, id, payload });
  };
}))JS";

// The main frame's current document, kept on its page for the events sent to it.
struct Document {
    // Compared against each event's address in on_page_message, so events meant for an earlier
    // document are dropped.
    std::string address;
    // The function PAGE_SIDE returned, called with (listener id, event name, payload); released
    // when the Document is destroyed.
    JSCValue* deliver = nullptr;  // owned
    ~Document() {
        if (deliver) g_object_unref(deliver);
    }
};

// Who calls: bound to one document's invoke function, so a call is stamped with the address of
// the document whose function it is, whatever the page shows by then.
struct CallOrigin {
    // Together with page_id, finds the page again at call time, so a closed page is seen as a null
    // lookup rather than a dangling pointer.
    WebKitWebExtension* extension;  // lives as long as the process
    guint64 page_id;
    std::string address;
    // Numbers this document's calls 1, 2, 3 and so on; a new document gets a new CallOrigin and
    // starts again at 1.
    std::uint64_t next_call = 1;
};

// One call in flight, owned by on_reply once native_invoke sends it; command names the call in a
// refusal, done holds a reference to the page's callback until it is settled.
struct PendingCall {
    std::string command;
    JSCValue* done;  // owned
};

// The kind as the UI process names it (command_dispatch.h).
std::string refusal_text(std::string_view why, std::string_view kind = "bad-arguments") {
    // Shaped like a failed reply, so PAGE_SIDE's callback rejects with this text and kind; the
    // replace handler turns invalid UTF-8 in a command name into replacement characters instead of
    // throwing.
    return nlohmann::json{{"id", nullptr}, {"ok", false}, {"error", why}, {"kind", kind}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The callback's return value is released at once; only the call matters.
void settle(JSCValue* done, const std::string& reply_text) {
    g_autoptr(JSCValue) result =
        jsc_value_function_call(done, G_TYPE_STRING, reply_text.c_str(), G_TYPE_NONE);
}

// A failed send, a missing reply or parameters not of COMMAND_REPLY_TYPE settle the call as
// "failed", so the page's promise is settled on either path before the callback and PendingCall
// are freed.
void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingCall*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(WebKitUserMessage) reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
    GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(COMMAND_REPLY_TYPE))) {
        settle(pending->done, g_variant_get_string(parameters, nullptr));
    } else {
        settle(pending->done,
               refusal_text("command " + pending->command + " got no answer", "failed"));
    }
    g_object_unref(pending->done);
    delete pending;
}

// With no page for the id or a done that is not a function, it returns without calling anything,
// so no reply is sent.
void native_invoke(JSCValue* command, JSCValue* args, JSCValue* done, gpointer data) {
    auto& origin = *static_cast<CallOrigin*>(data);
    WebKitWebPage* page = webkit_web_extension_get_page(origin.extension, origin.page_id);
    if (!page || !jsc_value_is_function(done)) return;
    if (!jsc_value_is_string(command)) {
        return settle(done, refusal_text("a command is called by its name"));
    }
    g_autofree char* name = jsc_value_to_string(command);
    // Null when the engine cannot serialise the value; PAGE_SIDE has already turned an undefined
    // args into {}.
    g_autofree char* json_args = jsc_value_to_json(args, 0);
    if (!json_args)
        return settle(done,
                      refusal_text(std::string("command ") + name + ": arguments are not JSON"));
    // The size check runs on the serialised text before anything is sent to the UI process.
    if (std::strlen(json_args) > MAX_CALL_BYTES) {
        return settle(done, refusal_text(std::string("command ") + name + ": arguments too large"));
    }
    // The arguments as the engine serialised them: one JSON value, which no member follows.
    std::string text = encode_command_call(name, json_args, origin.next_call++, origin.address);
    // The extra reference keeps done alive after this JavaScript call returns, until on_reply
    // settles and releases it.
    auto* pending = new PendingCall{name, JSC_VALUE(g_object_ref(done))};
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(COMMAND_CALL_MESSAGE, g_variant_new_string(text.c_str())),
        nullptr, on_reply, pending);
}

void drop_origin(gpointer data) {
    delete static_cast<CallOrigin*>(data);
}

void drop_document(gpointer data) {
    delete static_cast<Document*>(data);
}

// The document's invoke function and global; the page's previous document is dropped.
void install_in_document(WebKitWebExtension* extension, WebKitWebPage* page, JSCContext* js,
                         const char* address) {
    // The native function owns this origin; drop_origin deletes it when the engine frees the
    // function. The address is copied, so the frame's string need not outlive this call.
    auto* origin = new CallOrigin{extension, webkit_web_page_get_id(page), address, 1};
    g_autoptr(JSCValue) native =
        jsc_value_new_function(js, nullptr, G_CALLBACK(native_invoke), origin, drop_origin,
                               G_TYPE_NONE, 3, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    // Evaluates to the outer function; calling it with native defines __CORVEL_IPC__ on window and
    // returns the deliver function, so native must exist first.
    g_autoptr(JSCValue) page_side = jsc_context_evaluate(js, PAGE_SIDE, -1);
    auto* document = new Document{address, nullptr};
    document->deliver = jsc_value_function_call(page_side, JSC_TYPE_VALUE, native, G_TYPE_NONE);
    // Replacing the page's data frees the previous Document and its deliver, so only the newest
    // document receives events.
    g_object_set_data_full(G_OBJECT(page), DOCUMENT_KEY, document, drop_document);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer extension) {
    // Iframes get neither a global nor a Document; a null frame address is stored as "".
    if (!webkit_frame_is_main_frame(frame)) return;
    g_autoptr(JSCContext) js = webkit_frame_get_js_context_for_script_world(frame, world);
    const char* address = webkit_frame_get_uri(frame);
    install_in_document(WEBKIT_WEB_EXTENSION(extension), page, js, address ? address : "");
}

// An event for a listener of the page's current document; one for a document since replaced
// is dropped.
gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    // Other messages return FALSE so other handlers may take them; this one is always claimed,
    // even when dropped.
    if (g_strcmp0(webkit_user_message_get_name(message), PAGE_EVENT_MESSAGE) != 0) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    auto* document = static_cast<Document*>(g_object_get_data(G_OBJECT(page), DOCUMENT_KEY));
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(PAGE_EVENT_TYPE)) ||
        !document || !document->deliver) {
        return TRUE;
    }
    guint64 listener = 0;
    const char *event = nullptr, *payload = nullptr, *address = nullptr;
    // The &s strings are borrowed from parameters and stay valid while the message lives.
    g_variant_get(parameters, "(t&s&s&s)", &listener, &event, &payload, &address);
    // Example: a document loaded at one address and an event addressed to another page's address
    // is dropped here.
    if (document->address != address) return TRUE;
    JSCContext* js = jsc_value_get_context(document->deliver);
    g_autoptr(JSCValue) parsed = jsc_value_new_from_json(js, payload);
    // A payload that is not valid JSON reaches the handler as a plain string.
    if (!parsed) parsed = jsc_value_new_string(js, payload);
    // The listener number becomes a JavaScript number, exact up to 2^53.
    g_autoptr(JSCValue) id = jsc_value_new_number(js, double(listener));
    g_autoptr(JSCValue) result =
        jsc_value_function_call(document->deliver, JSC_TYPE_VALUE, id, G_TYPE_STRING, event,
                                JSC_TYPE_VALUE, parsed, G_TYPE_NONE);
    return TRUE;
}

// Connected once per page; the handler needs no user data, as it finds the Document on the page.
void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

}  // namespace

// The script-world signal installs each document's global; the page-created signal lets each page
// receive events.
void install_command_channel(WebKitWebExtension* extension) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), extension);
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
