// What crosses between the program (the UI process) and its web-process extension. Both halves
// are built from this tree together, so they speak one version of it.
//
// At a web process's start, UI to web process (the context's initialization user data): a
// GVariant of type POLICED_PAGES_TYPE, the page identifiers (webkit_web_view_get_page_id) of the
// web views that have a navigation handler. The extension decides the top frame's document
// requests of those pages only, and leaves every other page and every other request alone.
//
// Web process to UI, per page (webkit_web_page_send_message_to_view, no reply): the message
// REFUSED_NAVIGATION_MESSAGE, whose parameter is a string: the address, as the engine wrote it,
// of a top-frame document request (a first request or a redirect hop) that the navigation rule
// refused and the extension stopped before it left. The UI hands it to the view's navigation
// handler, which gives it to the browser.
//
// A refused first request is pointed at REFUSED_NAVIGATION_URI rather than dropped (the engine
// would load an empty document in place of a dropped one): nothing serves that scheme, so the
// load fails at once without a connection, and the UI shows no error page for it. A refused
// redirect hop is dropped, which ends the load; the page stays where it was.
#pragma once

inline constexpr char POLICED_PAGES_TYPE[] = "at";
inline constexpr char REFUSED_NAVIGATION_MESSAGE[] = "corvel.navigation-refused";
inline constexpr char REFUSED_NAVIGATION_URI[] = "corvel-refused-navigation:";

// The folder the UI gives WebKit to load the extension from; see web_extension_host_gtk.h.
inline constexpr char WEB_EXTENSION_FOLDER[] = "web-extensions";
