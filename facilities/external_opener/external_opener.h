// Opens an address with the user's default handler for it: the browser for web addresses.
#pragma once

#include <string_view>

#include "error.h"

// Hands the URL to the system without waiting for the handler. On Linux this runs xdg-open,
// found on PATH, with the URL as its single argument and no shell in between.
Result<> open_externally(std::string_view url);
