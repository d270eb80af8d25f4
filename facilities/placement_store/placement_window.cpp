/*
 * Moves a placement record to and from a live window through the framework's window queries and
 * setters. Every step is gated by its placement flag. Each function stops at the first query or
 * change that fails and returns that error. Restoring checks the monitor layout before moving a
 * window. Capturing leaves the stored size and position alone while the window is maximized or
 * minimized.
 */
#include "placement_window.h"

#include <vector>

#include "screen_rect.h"

namespace {

bool has(PlacementFlags flags, PlacementFlags bit) {
    return (flags & bit) != 0;
}

// Converts the framework's monitor bounds to the rectangles touches_a_monitor checks against.
std::vector<ScreenRect> screen_rects(const std::vector<MonitorBounds>& monitors) {
    std::vector<ScreenRect> rects;
    for (const auto& m : monitors) {
        rects.push_back({m.position.x, m.position.y, m.size.width, m.size.height});
    }
    return rects;
}

Result<> restore_position(const WindowRef& window, const PlacementRecord& r) {
    auto monitors = available_monitors(window.app);
    if (!monitors) return std::unexpected(monitors.error());
    // A record off every current monitor is not an error; the window keeps the position the
    // framework gave it, and size and the other steps still run.
    if (!touches_a_monitor(r, screen_rects(*monitors))) return {};
    // For a maximized record, x and y are where the window was maximized, and prev_x and prev_y
    // are where it stood before that last move.
    if (r.maximized) return set_outer_position(window, {r.prev_x, r.prev_y});
    return set_outer_position(window, {r.x, r.y});
}

Result<> show_and_focus(const WindowRef& window) {
    if (auto shown = show_window(window); !shown) return shown;
    // Focus is requested only after showing succeeded.
    return focus_window(window);
}

// Reads one state into a member; false (and the error kept) when the query fails.
bool read_into(Result<bool> state, bool& member, Error& error) {
    // The member is left unchanged on failure.
    if (!state) {
        error = state.error();
        return false;
    }
    member = *state;
    return true;
}

// The window's outer position into the record, when the flags keep it.
Result<> read_position(const WindowRef& window, PlacementFlags flags, PlacementRecord& r) {
    if (!has(flags, PLACE_POSITION)) return {};
    auto position = window_outer_position(window);
    if (!position) return std::unexpected(position.error());
    r.x = position->x;
    r.y = position->y;
    return {};
}

}  // namespace

Result<> apply_record(const WindowRef& window, const PlacementRecord& r, PlacementFlags flags) {
    Result<> done;
    // Decorations and fullscreen are set both ways. Maximize and show are only ever turned on,
    // never undone.
    if (has(flags, PLACE_DECORATIONS)) {
        done = set_decorations(window, r.decorated ? Decorations::Yes : Decorations::No);
    }
    if (done && has(flags, PLACE_POSITION)) done = restore_position(window, r);
    if (done && has(flags, PLACE_SIZE)) done = set_inner_size(window, {r.width, r.height});
    if (done && has(flags, PLACE_MAXIMIZED) && r.maximized) done = maximize_window(window);
    if (done && has(flags, PLACE_FULLSCREEN)) {
        done = set_fullscreen(window, r.fullscreen ? Fullscreen::Yes : Fullscreen::No);
    }
    if (done && has(flags, PLACE_VISIBLE) && r.visible) done = show_and_focus(window);
    return done;
}

Result<PlacementRecord> read_live_record(const WindowRef& window, PlacementFlags flags) {
    // Fields whose flags are off keep the default record's values, including prev_x and prev_y.
    PlacementRecord r = DEFAULT_RECORD;
    if (has(flags, PLACE_SIZE)) {
        auto size = window_inner_size(window);
        if (!size) return std::unexpected(size.error());
        r.width = size->width;
        r.height = size->height;
    }
    if (auto placed = read_position(window, flags, r); !placed)
        return std::unexpected(placed.error());
    Error error;
    // The && chain short-circuits, so the first failing query skips the rest and its error is the
    // one returned.
    bool read =
        (!has(flags, PLACE_MAXIMIZED) ||
         read_into(window_is_maximized(window), r.maximized, error)) &&
        (!has(flags, PLACE_VISIBLE) || read_into(window_is_visible(window), r.visible, error)) &&
        (!has(flags, PLACE_DECORATIONS) ||
         read_into(window_is_decorated(window), r.decorated, error)) &&
        (!has(flags, PLACE_FULLSCREEN) ||
         read_into(window_is_fullscreen(window), r.fullscreen, error));
    if (!read) return std::unexpected(error);
    return r;
}

Result<> capture_window(const WindowRef& window, PlacementFlags flags, PlacementRecord& r) {
    bool maximized = false, minimized = false;
    Error error;
    // The maximized state is read whenever size, position or maximize is flagged, because the size
    // and position updates depend on it even when the state itself is not stored.
    if (has(flags, PLACE_SIZE | PLACE_POSITION | PLACE_MAXIMIZED) &&
        !read_into(window_is_maximized(window), maximized, error)) {
        return std::unexpected(error);
    }
    if (has(flags, PLACE_SIZE | PLACE_POSITION) &&
        !read_into(window_is_minimized(window), minimized, error)) {
        return std::unexpected(error);
    }
    // Stored only under its own flag; with size and position flagged but maximize not, the state
    // is read and used for the check, then dropped.
    if (has(flags, PLACE_MAXIMIZED)) r.maximized = maximized;
    bool states =
        (!has(flags, PLACE_FULLSCREEN) ||
         read_into(window_is_fullscreen(window), r.fullscreen, error)) &&
        (!has(flags, PLACE_DECORATIONS) ||
         read_into(window_is_decorated(window), r.decorated, error)) &&
        (!has(flags, PLACE_VISIBLE) || read_into(window_is_visible(window), r.visible, error));
    if (!states) return std::unexpected(error);
    // Fullscreen, decorations and visibility are stored before this return, so a maximized or
    // minimized window still updates those while its size and position stay as they were.
    if (maximized || minimized) return {};
    if (has(flags, PLACE_SIZE)) {
        auto size = window_inner_size(window);
        if (!size) return std::unexpected(size.error());
        // A zero width or height keeps both old values; for example, a reported 0x600 leaves the
        // recorded size unchanged.
        if (size->width > 0 && size->height > 0) {
            r.width = size->width;
            r.height = size->height;
        }
    }
    return read_position(window, flags, r);
}
