/*
 * Keeps a table of window placements keyed by window label, read from a file once at set-up and
 * written back once at the final exit. A shared store receives the framework's window notices: a
 * new window is restored from its saved record, or its live state is recorded when there is none.
 * Later moves and resizes update its record, and a close request captures it. One mutex serializes
 * every step that touches the table. An atomic mark lets move and resize notices raised by a
 * restore's own changes be ignored without waiting on that mutex.
 */
#include "placement_store.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>

#include "app_context.h"
#include "file_replace.h"
#include "placement_file.h"
#include "placement_folder.h"
#include "placement_window.h"

namespace fs = std::filesystem;

namespace {

// Shared by the notice listener and the exit listener through a shared_ptr. Its settings and file
// are set before either listener is registered and are not changed afterwards.
struct PlacementStore {
    PlacementSettings settings;
    std::optional<fs::path> file;
    // Guards the table and the tracked labels; restore, tracking, capture and writing hold it
    // for their whole step.
    std::mutex lock;
    PlacementTable table;
    // Labels of windows created in this run; the table may also hold labels loaded from the file
    // for windows that never opened.
    std::set<std::string, std::less<>> tracked;
    // The restore-in-progress mark. Moved and resized notices only test it: a window system
    // that reports a restore's own changes while the restore runs (on the same thread) must
    // neither wait for the table nor have those changes recorded.
    std::atomic_flag restoring;

    // Reads only the settings, so callers may test it before taking the lock.
    bool denied(std::string_view label) const {
        const auto& list = settings.denylist;
        return std::find(list.begin(), list.end(), label) != list.end();
    }
    bool has(PlacementFlags bit) const { return (settings.flags & bit) != 0; }
};

using Store = std::shared_ptr<PlacementStore>;

// A missing path, a file that cannot be opened or read, or text that does not parse all give an
// empty table, so set-up never fails here.
PlacementTable load_table(const std::optional<fs::path>& file) {
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    return read_placement_table(text).value_or(PlacementTable{});
}

// Table lock held.
void restore(PlacementStore& store, const WindowRef& window) {
    // Set before any window change, so notices the framework raises synchronously from
    // apply_record or show_window see it and return.
    store.restoring.test_and_set();
    auto flags = store.settings.flags;
    auto saved = store.table.find(window.label);
    // A saved record equal to DEFAULT_RECORD is treated as unsaved; the window's current state is
    // read and stored in its place.
    if (saved != store.table.end() && saved->second != DEFAULT_RECORD) {
        (void)apply_record(window, saved->second, flags);
    } else if (auto live = read_live_record(window, flags)) {
        store.table.insert_or_assign(window.label, *live);
        // A window seen for the first time is shown and focused whenever the visible flag is on,
        // whatever visibility it reported.
        if (store.has(PLACE_VISIBLE)) {
            (void)show_window(window);
            (void)focus_window(window);
        }
    }
    // Cleared even when apply_record or read_live_record failed, because their results are
    // discarded.
    store.restoring.clear();
}

void on_created(PlacementStore& store, const WindowRef& window) {
    if (store.denied(window.label)) return;
    std::lock_guard lock(store.lock);
    restore(store, window);
    // Leaves any record restore stored or found untouched; it adds DEFAULT_RECORD only when there
    // was none and the live read failed. This guarantees the later handlers find an entry.
    store.table.try_emplace(window.label, DEFAULT_RECORD);
    store.tracked.insert(window.label);
}

void on_moved(PlacementStore& store, const WindowRef& window, PhysicalPosition position) {
    // The mark is tested before the lock: during a restore the lock is already held on this
    // thread, and taking it again would deadlock.
    if (!store.has(PLACE_POSITION) || store.restoring.test()) return;
    // A minimized window's reported position is not recorded.
    if (window_is_minimized(window).value_or(false)) return;
    std::lock_guard lock(store.lock);
    auto record = store.table.find(window.label);
    if (!store.tracked.contains(window.label) || record == store.table.end()) return;
    // The position before this move is kept, so restore_position can put a maximized record back
    // where the window stood before its last move.
    record->second.prev_x = record->second.x;
    record->second.prev_y = record->second.y;
    record->second.x = position.x;
    record->second.y = position.y;
}

void on_resized(PlacementStore& store, const WindowRef& window, PhysicalSize size) {
    if (!store.has(PLACE_SIZE) || store.restoring.test()) return;
    // Maximized and minimized sizes are skipped so the record keeps the window's normal size.
    if (window_is_maximized(window).value_or(false)) return;
    if (window_is_minimized(window).value_or(false)) return;
    std::lock_guard lock(store.lock);
    auto record = store.table.find(window.label);
    if (!store.tracked.contains(window.label) || record == store.table.end()) return;
    record->second.width = size.width;
    record->second.height = size.height;
}

// Captures the state while the window still exists; write_table cannot query a window that has
// already closed, so its record is written as captured here.
void on_close_requested(PlacementStore& store, const WindowRef& window) {
    std::lock_guard lock(store.lock);
    auto record = store.table.find(window.label);
    if (!store.tracked.contains(window.label) || record == store.table.end()) return;
    (void)capture_window(window, store.settings.flags, record->second);
}

void on_notice(PlacementStore& store, const AppRef& app, const WindowNotice& notice) {
    WindowRef window{app, notice.label};
    switch (notice.kind) {
        case WindowNoticeKind::Created:
            on_created(store, window);
            break;
        case WindowNoticeKind::Moved:
            on_moved(store, window, notice.position);
            break;
        case WindowNoticeKind::Resized:
            on_resized(store, window, notice.size);
            break;
        case WindowNoticeKind::CloseRequested:
            on_close_requested(store, window);
            break;
    }
}

// Windows still open are captured first; if one cannot be, nothing is written.
void write_table(PlacementStore& store, const AppRef& app) {
    if (!store.file) return;
    std::lock_guard lock(store.lock);
    for (auto& [label, record] : store.table) {
        if (store.denied(label)) continue;
        auto window = find_window(app, label);
        // A label with no open window keeps the record it already has.
        if (window && !capture_window(*window, store.settings.flags, record)) return;
    }
    std::error_code error;
    // Creates the placement folder on first use; a failure ends the write silently.
    fs::create_directories(store.file->parent_path(), error);
    if (error) return;
    (void)replace_file(*store.file, write_placement_table(store.table));
}

}  // namespace

// The store is owned jointly by the two listeners, so it lives as long as either is registered.
void set_up_placement_store(const AppRef& app, PlacementSettings settings,
                            std::optional<fs::path> file) {
    auto store = std::make_shared<PlacementStore>();
    store->settings = std::move(settings);
    store->file = std::move(file);
    store->table = load_table(store->file);
    listen_window_notices(app, [store](const AppRef& app, const WindowNotice& notice) {
        on_notice(*store, app, notice);
    });
    listen_final_exit(app, [store](const AppRef& app) { write_table(*store, app); });
}

Facility placement_store_facility(PlacementSettings settings) {
    Facility facility;
    facility.name = "window-state";
    // The lambda is not mutable, so settings is const inside it and is copied into each call of
    // set_up_placement_store.
    facility.setup = [settings = std::move(settings)](AppRef app) -> Result<> {
        std::optional<fs::path> file;
        // When no placement folder is known, file stays empty: nothing is loaded and write_table
        // returns at once.
        if (auto folder = placement_folder(app_context(app).config.identifier)) {
            file = *folder / settings.file_name;
        }
        set_up_placement_store(app, settings, std::move(file));
        return {};
    };
    return facility;
}
