// Every message between the program (the UI process) and its web-process extension, with its
// payload's GVariant type. Both halves are built from this tree together, so they speak one
// version of it.
//
// At a web process's start, UI to web process (the context's initialization user data):
// WEB_PROCESS_START_TYPE: the page identifiers (webkit_web_view_get_page_id) of the web views
// that have a navigation handler, then the navigation rule's hosts (domain, exact hosts,
// suffixes; navigation_rule.h). The extension decides the top frame's document requests of those
// pages only, by that rule, and leaves every other page and request alone.
//
// Web process to UI, per page (webkit_web_page_send_message_to_view, no reply):
// REFUSED_NAVIGATION_MESSAGE, a string: the address, as the engine wrote it, of a top-frame
// document request (a first request or a redirect hop) that the navigation rule refused and the
// extension stopped before it left. The UI hands it to the view's navigation handler, which gives
// it to the browser. A refused first request is pointed at REFUSED_NAVIGATION_URI rather than
// dropped (the engine would load an empty document in place of a dropped one): nothing serves
// that scheme, so the load fails at once without a connection, and the UI shows no error page for
// it. A refused redirect hop is dropped, which ends the load; the page stays where it was.
//
// Web process to UI, per call (webkit_web_page_send_message_to_view, with a reply):
// COMMAND_CALL_MESSAGE, a string: the call's JSON text (framework/command_call.h). Its "address"
// is the address the main frame's document had when its window object was cleared, put there by
// the extension, never by the page. The reply is COMMAND_REPLY_MESSAGE, a string: the reply's
// JSON text (framework/command_dispatch.h).
//
// UI to web process (webkit_web_view_send_message_to_page, no reply): PAGE_EVENT_MESSAGE,
// PAGE_EVENT_TYPE: listener number, event name, payload (JSON text) and the address of the
// document that listens. The extension hands it to the page only while that document is still
// the main frame's.
#pragma once

// Each message's name and its payload's type.
inline constexpr char WEB_PROCESS_START_TYPE[] = "(atsasas)";
inline constexpr char WEB_PROCESS_START_FORMAT[] = "(@ats@as@as)";
inline constexpr char REFUSED_NAVIGATION_MESSAGE[] = "corvel.navigation-refused";
inline constexpr char REFUSED_NAVIGATION_TYPE[] = "s";
inline constexpr char COMMAND_CALL_MESSAGE[] = "corvel.command-call";
inline constexpr char COMMAND_CALL_TYPE[] = "s";
inline constexpr char COMMAND_REPLY_MESSAGE[] = "corvel.command-reply";
inline constexpr char COMMAND_REPLY_TYPE[] = "s";
inline constexpr char PAGE_EVENT_MESSAGE[] = "corvel.page-event";
inline constexpr char PAGE_EVENT_TYPE[] = "(tsss)";

inline constexpr char REFUSED_NAVIGATION_URI[] = "corvel-refused-navigation:";

// The folder the UI gives WebKit to load the extension from; see web_extension_host_gtk.h.
inline constexpr char WEB_EXTENSION_FOLDER[] = "web-extensions";
