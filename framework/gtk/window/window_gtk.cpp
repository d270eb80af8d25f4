/*
 * Builds one window's toolkit objects without showing anything. content_manager_with and
 * web_settings prepare what the web view must be constructed with. apply_window_options, set_icon
 * and set_background dress the GtkWindow, and create_native_window puts these together.
 * present_native_window is the later step that shows the window, so the visible and focused
 * options act only there.
 */
#include "window_gtk.h"

#include <cstdio>

#include "gobject_ptr.h"
#include "window_content_gtk.h"

namespace {

// Each script goes into a fresh manager, injected at document start in the top frame only. The
// manager takes its own reference to each script, so the local reference is released as soon as
// the script is added.
GObjectPtr<WebKitUserContentManager> content_manager_with(const std::vector<std::string>& scripts) {
    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    for (const auto& source : scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager.get(), script);
        webkit_user_script_unref(script);
    }
    return manager;
}

// Link preconnects open connections to any linked host, the refused ones included: off.
GObjectPtr<WebKitSettings> web_settings() {
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    // Walks the full feature list for the one whose identifier matches; g_strcmp0 also copes with
    // a null identifier. Only that feature changes, and every other feature keeps WebKit's
    // default.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), "LinkPreconnect") == 0) {
            webkit_settings_set_feature_enabled(settings.get(), feature, FALSE);
        }
    }
    webkit_feature_list_unref(features);
    return settings;
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    // Four bytes per pixel, so a 16 by 16 icon has stride 64 and needs exactly 1024 bytes. A zero
    // width, or any other length, leaves the window without an icon.
    auto stride = static_cast<std::size_t>(icon.width) * 4;
    if (icon.width == 0 || icon.rgba.size() != stride * icon.height) return;
    // g_bytes_new copies the pixels, and the pixbuf holds its own reference to the bytes, so the
    // local reference can be dropped right after.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width), int(icon.height), int(stride)));
    g_bytes_unref(bytes);
    gtk_window_set_icon(window, pixbuf.get());
}

void apply_window_options(GtkWindow* window, const WindowOptions& options) {
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_default_size(window, int(options.inner_size.width),
                                int(options.inner_size.height));
    if (options.min_inner_size) {
        // Only GDK_HINT_MIN_SIZE is passed, so only the two minimum fields are read; zeroing the
        // rest keeps them defined.
        GdkGeometry geometry{};
        geometry.min_width = int(options.min_inner_size->width);
        geometry.min_height = int(options.min_inner_size->height);
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    // Only Centered::Yes changes placement; any other value leaves the window manager's default
    // placement.
    if (options.centered == Centered::Yes) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, options.resizable == Resizable::Yes);
    gtk_window_set_decorated(window, options.decorations == Decorations::Yes);
    gtk_window_set_keep_above(window, options.always_on_top == AlwaysOnTop::Yes);
    gtk_window_set_focus_on_map(window, options.focused == Focused::Yes);
}

// The window's own background through a style provider of its own; the web view's through
// WebKit, which otherwise paints white until the page's first frame.
void set_background(GtkWindow* window, WebKitWebView* web_view, const Rgb& colour) {
    // Each 0..255 channel becomes GDK's 0..1 fraction, always opaque: 255 gives 1.0 and 51 gives
    // 0.2.
    GdkRGBA rgba{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
    webkit_web_view_set_background_color(web_view, &rgba);
    GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    // Each channel is written as two hex digits. Red 18, green 52 and blue 86 give "window {
    // background-color: #123456; }", well inside the 64 bytes.
    char rule[64];
    std::snprintf(rule, sizeof rule, "window { background-color: #%02x%02x%02x; }", colour.red,
                  colour.green, colour.blue);
    gtk_css_provider_load_from_data(css.get(), rule, -1, nullptr);
    // The provider goes on this window's own style context, so other windows keep their
    // background. The context keeps its own reference to the provider.
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

NativeWindow create_native_window(WebKitWebContext* context, const WindowOptions& options,
                                  const std::vector<std::string>& scripts,
                                  const std::optional<WindowIcon>& icon) {
    auto manager = content_manager_with(scripts);
    auto settings = web_settings();
    // web-context and user-content-manager are construct-only properties, so they must be given to
    // g_object_new rather than set afterwards.
    auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                  "user-content-manager", manager.get(), "settings",
                                                  settings.get(), nullptr));
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    apply_window_options(window, options);
    if (icon) set_icon(window, *icon);
    if (options.background) set_background(window, web_view, *options.background);
    // Only the web view is shown here; the window itself stays unmapped until
    // present_native_window.
    place_web_view(window, web_view);
    gtk_widget_show(GTK_WIDGET(web_view));
    // The focus goes to the web view so that key input reaches the page once the window is shown.
    gtk_widget_grab_focus(GTK_WIDGET(web_view));
    NativeWindow native;
    native.window = window;
    native.web_view = web_view;
    return native;
}

void present_native_window(const NativeWindow& native, const WindowOptions& options) {
    // A hidden window is left as it is. gtk_window_present both shows the window and asks for the
    // focus, while gtk_widget_show only maps it.
    if (options.visible == Visible::No) return;
    if (options.focused == Focused::Yes) {
        gtk_window_present(native.window);
    } else {
        gtk_widget_show(GTK_WIDGET(native.window));
    }
}
