// The page's half of the page-to-native channel. The main frame of every page (never an
// iframe) gets the global __CORVEL_IPC__ when its window object is cleared:
//   __CORVEL_IPC__.invoke(command, args)  a promise of the command's result; it rejects with
//                                         an Error saying why when the call is refused or fails
//   __CORVEL_IPC__.listen(event, handler) a promise of the listener's number; the handler gets
//                                         {event, id, payload} for each event sent to it
//   __CORVEL_IPC__.unlisten(id)
// Each call carries the address of the document that made it, captured when that document's
// window object was cleared.
#pragma once

#include <webkit2/webkit-web-extension.h>

// Web-process main thread, once, from the extension's initializer.
void install_command_channel(WebKitWebExtension* extension);
