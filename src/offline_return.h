// The way back from a failed load: once the boot has finished, a top-frame load of "main" that
// fails with a network or TLS error sends "main" to the offline page again instead of leaving
// it on the engine's error page. The page's countdown then retries the address that failed.
#pragma once

#include <string>
#include <string_view>

#include "app.h"

// The framework's load-failed handler of every web view; only "main" counts.
void handle_failed_load(const WindowRef& webview, const LoadFailedNotice& notice);

// Where the offline page returns to after a failed load of `failed`: that address when it is
// https on a host that "main" keeps, else the remote application.
std::string offline_return_address(std::string_view failed);

// The offline page's address with `to` as its return address, escaped so that the page reads
// it back unchanged.
std::string offline_page_url_to(std::string_view to);
