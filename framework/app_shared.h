// What every AppRef shares: the runtime, the context, event listeners and facility state.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "app.h"
#include "runtime.h"

struct AppShared {
    std::unique_ptr<Runtime> runtime;
    std::shared_ptr<const AppContext> context;
    std::vector<std::string> page_scripts;
    // Run by the runtime once, on the event loop's first turn, after the configured windows.
    SetupHook setup_hook;

    std::mutex mutex;
    std::multimap<std::string, EventHandler, std::less<>> listeners;
    // Set by the runtime: hands an emitted event on to the pages that listen for it.
    std::function<void(const AppRef&, std::string_view event, const std::string& payload)>
        page_event_sink;
    std::map<std::type_index, std::shared_ptr<void>> facilities;

    // Window notices and the final exit notice; see app.h.
    std::vector<WindowNoticeHandler> window_notice_handlers;
    std::vector<FinalExitHandler> final_exit_handlers;
    bool final_exit_delivered = false;
};

// An application around a runtime; the runtime is set by the caller.
AppRef make_app(std::shared_ptr<const AppContext> context);

// For runtimes, on the event-loop thread: hand a window notice to every listener.
void deliver_window_notice(const AppRef& app, const WindowNotice& notice);
// For runtimes, on the event-loop thread when the loop has ended: the final exit notice. Only
// the first call delivers it.
void deliver_final_exit(const AppRef& app);
