// The navigation decision of the web process: every request for the top frame's document of a
// policed page, the first request and each redirect hop, is put to the navigation rule before
// it leaves. Requests of iframes and subresources are left alone.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include "navigation_rule.h"

// Web-process main thread, once per policed page, when the page is created. The page owns the
// connection; the rule must outlive the page.
void decide_top_frame_requests(WebKitWebPage* page, const NavigationHosts& rule);
