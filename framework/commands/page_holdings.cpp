#include "page_holdings.h"

#include <vector>

namespace {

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
    std::lock_guard lock(holdings.mutex);
    erase_window(holdings.listeners, window);
    erase_window(holdings.resources, window);
}

void send_to_page_listeners(const AppRef& app, std::string_view event, const std::string& payload,
                            const std::string* only_window) {
    auto& holdings = page_holdings(app);
    std::vector<std::pair<std::uint64_t, PageListener>> targets;
    PageEventSender send;
    {
        std::lock_guard lock(holdings.mutex);
        send = holdings.send;
        for (const auto& [id, listener] : holdings.listeners) {
            if (listener.event == event && (!only_window || listener.window == *only_window)) {
                targets.emplace_back(id, listener);
            }
        }
    }
    if (!send) return;
    for (const auto& [id, listener] : targets) send(id, listener, event, payload);
}

std::uint64_t hold_resource(const AppRef& app, std::string_view window,
                            std::shared_ptr<void> value) {
    auto& holdings = page_holdings(app);
    std::lock_guard lock(holdings.mutex);
    std::uint64_t id = holdings.next_id++;
    holdings.resources.emplace(id, PageResource{std::string(window), std::move(value)});
    return id;
}

std::shared_ptr<void> held_resource(const AppRef& app, std::string_view window, std::uint64_t id) {
    auto& holdings = page_holdings(app);
    std::lock_guard lock(holdings.mutex);
    auto found = holdings.resources.find(id);
    if (found == holdings.resources.end() || found->second.window != window) return nullptr;
    return found->second.value;
}
