/*
 * Opens, at start-up, each window that the configuration marks for creation. Its address is the
 * local origin joined to the configured path. Its options are copied from the settings, with
 * booleans turned into flag types and the background fixed to the local pages' ink. The loop stops
 * at the first bad address or failed build, and windows built before it stay open.
 */
#include "configured_windows.h"

#include "app_context.h"
#include "local_origin.h"
#include "url.h"

namespace {

// The local pages' ink: the configured windows show it until their page paints, so that a
// light toolkit default never flashes before the dark splash.
constexpr Rgb LOCAL_PAGE_INK{0x0B, 0x0B, 0x0C};

// Maps a bool onto a Yes/No flag enum; for example, flag<Visible>(true) is Visible::Yes.
template <class Flag>
Flag flag(bool on) {
    return on ? Flag::Yes : Flag::No;
}

WindowOptions options_from(const WindowSettings& settings) {
    WindowOptions options;
    options.title = settings.title;
    options.inner_size = {settings.width, settings.height};
    // A minimum size is set only when one is configured; otherwise the option keeps its default.
    if (settings.min_size) {
        options.min_inner_size = {settings.min_size->width, settings.min_size->height};
    }
    options.visible = flag<Visible>(settings.visible);
    options.centered = flag<Centered>(settings.center);
    options.resizable = flag<Resizable>(settings.resizable);
    options.decorations = flag<Decorations>(settings.decorations);
    options.always_on_top = flag<AlwaysOnTop>(settings.always_on_top);
    options.focused = flag<Focused>(settings.focus);
    options.background = LOCAL_PAGE_INK;
    return options;
}

}  // namespace

Result<> create_configured_windows(const AppRef& app) {
    for (const auto& settings : app_context(app).config.windows) {
        if (!settings.create) continue;
        // Example: a settings url of index.html becomes local_origin() followed by /index.html.
        auto url = parse_url(local_origin() + "/" + settings.url);
        if (!url) return std::unexpected(url.error());
        auto built = build_window(app, settings.label, *url, options_from(settings));
        if (!built) return std::unexpected(built.error());
    }
    return {};
}
