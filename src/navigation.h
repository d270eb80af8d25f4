// The main window's navigation policy: the maker's hosts, the local hosts and the sign-in
// hosts stay in the window; other web addresses open in the user's browser.
#pragma once

#include <string_view>

#include "url.h"

// The hosts that stay in the main window; the test itself has no effect.
bool is_allowed_host(std::string_view host);

// True lets the navigation proceed; false cancels it after handing the address on.
bool allow_navigation(const Url& url);
