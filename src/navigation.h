// The main window's navigation policy: the maker's hosts, the local hosts and the sign-in
// hosts stay in the window; other web addresses open in the user's browser.
#pragma once

#include "url.h"

// True lets the navigation proceed; false cancels it after handing the address on.
bool allow_navigation(const Url& url);
