// One application on the real GTK runtime for every test in the process: GTK initialises once
// and the event loop is pumped by the tests themselves. It runs on an Xvfb display of its own,
// with its home, web data and a stand-in for xdg-open in a temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "loopback_http.h"

struct RecordedLoad {
    std::string label;
    std::string url;
    LoadPhase phase;
};

struct GtkWorld {
    std::string setup_failure;  // why the world could not be built, or ""
    AppRef app;
    std::shared_ptr<LoopbackHttp> http;
    std::filesystem::path folder;
    std::vector<RecordedLoad> loads;  // event-loop thread only
    // Label and address of every load-failed notice; event-loop thread only.
    std::vector<std::pair<std::string, std::string>> failed_loads;
    // What a test does at a load-failed notice, as the shell does (it sends "main" elsewhere).
    LoadFailedHandler on_failed_load;
};

GtkWorld& gtk_world();

// Pumps the event loop until the condition holds; false after the timeout, which is generous:
// a first page under sanitizers on a loaded machine takes many seconds.
bool pump_until(const std::function<bool()>& done, double seconds = 60);
void pump_for(double seconds);

bool saw_load(std::string_view label, std::string_view url, LoadPhase phase);
int count_loads(std::string_view label, std::string_view url, LoadPhase phase);
std::vector<std::string> failed_loads_of(std::string_view label);
// The addresses the stand-in for xdg-open was given, in order.
std::vector<std::string> opened_externally();

// Builds a visible window and waits for its first page to finish loading.
WindowRef open_test_window(const std::string& label, const std::string& address,
                           WindowOptions options = {});
void close_test_window(const WindowRef& window);
