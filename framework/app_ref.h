// The handles the shell holds: the running application, and one of its windows by label.
#pragma once

#include <memory>
#include <string>

struct AppShared;

// The running application: cheap to copy, safe to use from any thread.
struct AppRef {
    std::shared_ptr<AppShared> shared;
};

// One window and the web view it holds, looked up by label for one operation. It holds no
// toolkit object: an operation on a window that has closed meanwhile fails with an error.
struct WindowRef {
    AppRef app;
    std::string label;
};
