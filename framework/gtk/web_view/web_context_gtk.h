// The one web context that every web view of the program shares.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "gobject_ptr.h"

// Event-loop thread, once. The program's web data (cookies, storage, cache) lives in folders of
// its own, named for the application identifier under the user's data and cache folders, and
// cookies are kept across launches so that a signed-in user stays signed in.
GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier);
