// Which of WebKit's load events for one web view become page-load notices. WebKit reports a
// failed load (network or TLS error) with load-failed, then a finished event with an empty
// address, then loads its error page for the failed address without a navigation decision;
// none of that is a page that loaded. It also reports a page's own navigation as started while
// the web view still shows the old address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct LoadTracker {
    bool failed = false;
    bool error_page_pending = false;
    std::string requested_uri;
};

// A navigation decision in any frame that WebKit goes on with.
void note_navigation_decision(LoadTracker& tracker, std::string uri);
void note_load_failed(LoadTracker& tracker);
// The address to report as started, or none. current_uri is the web view's address now.
std::optional<std::string> note_load_started(LoadTracker& tracker, std::string_view current_uri);
// The address to report as finished, or none.
std::optional<std::string> note_load_finished(const LoadTracker& tracker,
                                              std::string_view current_uri);
