// What the page-to-native channel carries between a web process and the UI process.
//
// Web process to UI, per call (webkit_web_page_send_message_to_view, with a reply): the message
// COMMAND_CALL_MESSAGE, whose parameter is a string, the call's JSON text (framework/
// command_call.h). Its "address" is the address the main frame's document had when its window
// object was cleared, put there by the extension, never by the page. The reply is the message
// COMMAND_REPLY_MESSAGE with the reply's JSON text (framework/command_dispatch.h).
//
// UI to web process (webkit_web_view_send_message_to_page, no reply): PAGE_EVENT_MESSAGE with
// the parameter PAGE_EVENT_TYPE: listener number, event name, payload (JSON text) and the
// address of the document that listens. The extension hands it to the page only while that
// document is still the main frame's.
#pragma once

inline constexpr char COMMAND_CALL_MESSAGE[] = "corvel.command-call";
inline constexpr char COMMAND_REPLY_MESSAGE[] = "corvel.command-reply";
inline constexpr char PAGE_EVENT_MESSAGE[] = "corvel.page-event";
inline constexpr char PAGE_EVENT_TYPE[] = "(tsss)";
