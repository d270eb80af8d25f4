#include "commands_gtk.h"

namespace {

using json = nlohmann::json;

// Shows WebKit's inspector for the calling web view, or hides it when it is open.
Result<json> toggle_devtools(NativeWindow& w) {
#if CORVEL_DEVTOOLS
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(w.web_view), TRUE);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.web_view);
    if (webkit_web_inspector_get_web_view(inspector)) {
        webkit_web_inspector_close(inspector);
    } else {
        webkit_web_inspector_show(inspector);
    }
    return json(nullptr);
#else
    (void)w;
    return fail("developer tools are off in this build");
#endif
}

}  // namespace

void add_devtools_command(CommandTable& c) {
    c["webview.internal-toggle-devtools"] = on_calling_window(toggle_devtools);
}
