// What pages hold on the native side: event listeners and resources (such as images). Each is
// tied to the window whose page made it and to that page's address; when a new page commits in
// the window, the runtime drops everything the window's pages held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app.h"
#include "error.h"

struct PageListener {
    std::string event;
    std::string window;
    std::string address;  // of the document that listens; delivery goes to it only
};

struct PageResource {
    std::string window;
    std::shared_ptr<void> value;
    std::size_t bytes = 0;  // what it holds in memory, counted against the page's bound
};

// Hands one event to a listening page. Set by the runtime; the page side delivers it only while
// the listening document is still the window's document.
using PageEventSender = std::function<void(std::uint64_t listener, const PageListener&,
                                           std::string_view event, const std::string& payload)>;

struct PageHoldings {
    std::mutex mutex;
    std::uint64_t next_id = 1;
    std::map<std::uint64_t, PageListener> listeners;
    std::map<std::uint64_t, PageResource> resources;
    PageEventSender send;
};

// The app's holdings, made on first use.
PageHoldings& page_holdings(const AppRef& app);

// Event-loop thread, when a new page has committed in the window.
void drop_page_holdings(const AppRef& app, std::string_view window);

// Hands the event to every page listening for it, in the one window when `only_window` is set.
void send_to_page_listeners(const AppRef& app, std::string_view event, const std::string& payload,
                            const std::string* only_window = nullptr);

// Registers a listener and returns its handle; fails when the listener's window already holds
// MAX_PAGE_LISTENERS.
Result<std::uint64_t> add_page_listener(const AppRef& app, PageListener listener);

// How many page listeners an event would reach, in the one window when `only_window` is set.
std::size_t count_page_listeners(const AppRef& app, std::string_view event,
                                 const std::string* only_window = nullptr);

// Stores a resource of `bytes` bytes for the window and returns its handle; fails when the
// window would hold more than MAX_PAGE_RESOURCES resources or MAX_PAGE_RESOURCE_BYTES bytes.
Result<std::uint64_t> hold_resource(const AppRef& app, std::string_view window,
                                    std::shared_ptr<void> value, std::size_t bytes);
// The resource under the handle when the window holds it.
std::shared_ptr<void> held_resource(const AppRef& app, std::string_view window, std::uint64_t id);
