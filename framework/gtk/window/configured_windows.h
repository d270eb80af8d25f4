// The windows that the configuration asks the framework to open by itself.
#pragma once

#include "app.h"

// Event-loop thread, once, before the setup hook. Builds every configured window whose create
// flag is set, on its local page; the first failure stops and is returned.
Result<> create_configured_windows(const AppRef& app);
