/*
 * Folds one web view's navigation, failure, start and finish events into at most one address per
 * notice, and drops the error page and empty finish that follow a failure.
 */
#include "load_tracker.h"

#include <utility>

void note_navigation_decision(LoadTracker& tracker, std::string uri) {
    // A new navigation cancels a pending error page, so its start is not swallowed after an
    // earlier failure.
    tracker.error_page_pending = false;
    tracker.requested_uri = std::move(uri);
}

void note_load_failed(LoadTracker& tracker) {
    tracker.failed = true;
    tracker.error_page_pending = true;
}

std::optional<std::string> note_load_started(LoadTracker& tracker, std::string_view current_uri) {
    // The requested address is cleared on every start, even a dropped one, so it never carries
    // into a later load.
    auto requested = std::exchange(tracker.requested_uri, "");
    // Only the error page's start is swallowed; failed stays true, so its finish is dropped as
    // well.
    if (std::exchange(tracker.error_page_pending, false)) return std::nullopt;
    tracker.failed = false;
    // A decision's address wins because the view may still show the old one; without one, the
    // view's current address is used.
    std::string uri = requested.empty() ? std::string(current_uri) : std::move(requested);
    if (uri.empty()) return std::nullopt;
    return uri;
}

std::optional<std::string> note_load_finished(const LoadTracker& tracker,
                                              std::string_view current_uri) {
    if (tracker.failed || current_uri.empty()) return std::nullopt;
    return std::string(current_uri);
}
