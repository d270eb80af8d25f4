/*
 * Keeps the runtime's WindowLookup as an app facility. Both queries fetch it on each call and
 * answer null until set_window_lookup has run.
 */
#include "window_lookup_gtk.h"

void set_window_lookup(const AppRef& app, WindowLookup lookup) {
    set_facility(app, std::make_shared<WindowLookup>(std::move(lookup)));
}

NativeWindow* open_window(const AppRef& app, std::string_view label) {
    auto lookup = facility<WindowLookup>(app);
    return lookup ? lookup->by_label(label) : nullptr;
}

NativeWindow* window_of_web_view(const AppRef& app, WebKitWebView* web_view) {
    auto lookup = facility<WindowLookup>(app);
    return lookup ? lookup->by_web_view(web_view) : nullptr;
}
