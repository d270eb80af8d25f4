// The main window's navigation policy: the maker's hosts, the local hosts and the sign-in
// hosts stay in the window; other web addresses open in the user's browser.
#pragma once

#include "navigation_rule.h"
#include "url.h"

// The hosts that stay in the window, from the build settings; the runtime hands them to the
// web-process extension as well.
const NavigationHosts& shell_navigation_hosts();

// True lets the navigation proceed; false cancels it after handing the address on.
bool allow_navigation(const Url& url);
