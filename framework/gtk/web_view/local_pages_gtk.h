// The local page protocol on WebKitGTK: the scheme LOCAL_PAGE_SCHEME, host local_page_host(),
// answered from the application context's pages.
#pragma once

#include "gtk_runtime.h"

// Event-loop thread, once, before the first web view exists. Registers the scheme with the
// runtime's web context as secure (its pages are secure contexts, and a Content-Security-Policy
// response header is enforced) and CORS-enabled. The runtime must outlive the web context.
void register_local_pages(GtkRuntime& runtime);
