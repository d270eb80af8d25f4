/*
 * Keeps, per app, the listeners and resources that pages hold. Each entry gets a handle from one
 * shared counter and is tagged with its window. page_holdings makes the holdings on first use
 * under a file-wide mutex, and every other function locks the holdings' own mutex. Adding an entry
 * checks the per-window bounds, sending calls the runtime's sender outside the lock, and dropping
 * a window erases everything it held.
 */
#include "page_holdings.h"

#include <algorithm>
#include <vector>

#include "page_bounds.h"

namespace {

// Guards only the making of the holdings, so two first callers cannot each install their own.
std::mutex made_mutex;

template <class Map>
void erase_window(Map& map, std::string_view window) {
    std::erase_if(map, [&](const auto& entry) { return entry.second.window == window; });
}

}  // namespace

PageHoldings& page_holdings(const AppRef& app) {
    std::lock_guard lock(made_mutex);
    auto holdings = facility<PageHoldings>(app);
    if (!holdings) {
        holdings = std::make_shared<PageHoldings>();
        set_facility(app, holdings);
    }
    return *holdings;
}

void drop_page_holdings(const AppRef& app, std::string_view window) {
    auto& holdings = page_holdings(app);
    // next_id is left as it is, so the handles of dropped entries are never handed out again.
    std::lock_guard lock(holdings.mutex);
    erase_window(holdings.listeners, window);
    erase_window(holdings.resources, window);
}

void send_to_page_listeners(const AppRef& app, std::string_view event, const std::string& payload,
                            const std::string* only_window) {
    auto& holdings = page_holdings(app);
    // Listeners and sender are copied under the lock and called after it is released, so a sender
    // that calls back into these functions does not block on the held mutex; a listener removed in
    // the meantime still gets this event.
    std::vector<std::pair<std::uint64_t, PageListener>> targets;
    PageEventSender send;
    {
        std::lock_guard lock(holdings.mutex);
        send = holdings.send;
        // The map is ordered by handle and handles only grow, so listeners are sent to in the
        // order they were added.
        for (const auto& [id, listener] : holdings.listeners) {
            if (listener.event == event && (!only_window || listener.window == *only_window)) {
                targets.emplace_back(id, listener);
            }
        }
    }
    if (!send) return;
    for (const auto& [id, listener] : targets) send(id, listener, event, payload);
}

Result<std::uint64_t> add_page_listener(const AppRef& app, PageListener listener) {
    auto& holdings = page_holdings(app);
    std::lock_guard lock(holdings.mutex);
    auto held = std::ranges::count_if(holdings.listeners, [&](const auto& entry) {
        return entry.second.window == listener.window;
    });
    // The bound counts the listener's own window only: that window's 1001st listener fails, while
    // other windows are unaffected.
    if (std::size_t(held) >= MAX_PAGE_LISTENERS) {
        return fail_bad_argument("this page already has " + std::to_string(MAX_PAGE_LISTENERS) +
                                 " event listeners, the most it may have; remove one first");
    }
    std::uint64_t id = holdings.next_id++;
    holdings.listeners.emplace(id, std::move(listener));
    return id;
}

std::size_t count_page_listeners(const AppRef& app, std::string_view event,
                                 const std::string* only_window) {
    auto& holdings = page_holdings(app);
    std::lock_guard lock(holdings.mutex);
    return std::size_t(std::ranges::count_if(holdings.listeners, [&](const auto& entry) {
        const auto& listener = entry.second;
        return listener.event == event && (!only_window || listener.window == *only_window);
    }));
}

Result<std::uint64_t> hold_resource(const AppRef& app, std::string_view window,
                                    std::shared_ptr<void> value, std::size_t bytes) {
    auto& holdings = page_holdings(app);
    std::lock_guard lock(holdings.mutex);
    std::size_t count = 0;
    std::size_t held_bytes = 0;
    for (const auto& [id, resource] : holdings.resources) {
        if (resource.window != window) continue;
        ++count;
        held_bytes += resource.bytes;
    }
    if (count >= MAX_PAGE_RESOURCES) {
        return fail_bad_argument("this page already holds " + std::to_string(MAX_PAGE_RESOURCES) +
                                 " resources, the most it may hold; close one first");
    }
    // Written as a subtraction so that held_bytes + bytes cannot overflow. As long as every
    // resource enters through this check, held_bytes stays within the bound and the subtraction
    // cannot wrap. With 200 MiB held, a 56 MiB image fits and a 57 MiB one fails.
    if (bytes > MAX_PAGE_RESOURCE_BYTES - held_bytes) {
        return fail_bad_argument("this page's resources would pass " +
                                 std::to_string(MAX_PAGE_RESOURCE_BYTES >> 20) +
                                 " MiB, the most it may hold; close some first");
    }
    std::uint64_t id = holdings.next_id++;
    holdings.resources.emplace(id, PageResource{std::string(window), std::move(value), bytes});
    return id;
}

std::shared_ptr<void> held_resource(const AppRef& app, std::string_view window, std::uint64_t id) {
    auto& holdings = page_holdings(app);
    std::lock_guard lock(holdings.mutex);
    auto found = holdings.resources.find(id);
    // A handle of another window's resource answers like an unknown one.
    if (found == holdings.resources.end() || found->second.window != window) return nullptr;
    return found->second.value;
}
