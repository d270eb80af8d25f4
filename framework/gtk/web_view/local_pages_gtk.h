// The local page protocol on WebKitGTK: the scheme LOCAL_PAGE_SCHEME, host local_page_host(),
// answered from the application context's pages.
#pragma once

#include <webkit2/webkit2.h>

#include "app.h"

// Event-loop thread, once, before the first web view exists. Registers the scheme with the web
// context as secure (its pages are secure contexts, and a Content-Security-Policy response header
// is enforced) and CORS-enabled. A request is answered for the application's window whose web
// view made it, from the application's context.
void register_local_pages(WebKitWebContext* context, const AppRef& app);
