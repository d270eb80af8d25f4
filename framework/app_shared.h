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

    std::mutex mutex;
    std::multimap<std::string, EventHandler, std::less<>> listeners;
    std::map<std::type_index, std::shared_ptr<void>> facilities;
};

// An application around a runtime; the runtime is set by the caller.
AppRef make_app(std::shared_ptr<const AppContext> context);
