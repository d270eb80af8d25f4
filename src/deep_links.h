// Links of the program's URL scheme, and later launches of the program, routed into the
// remote application shown in "main".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "url.h"

inline constexpr std::string_view DEEP_LINK_PREFIX = "vizuvoziv://";

// The remote application's address for a link: its host becomes the first path segment,
// then its path and query. None when the result would leave the remote application's origin.
std::optional<Url> compose_deep_link(const Url& link);

void route_deep_link(const AppRef& app, const Url& link);

// Listener of the opened-links event; the payload is a JSON array of URL strings.
void handle_open_url(AppRef app, std::string_view payload);

// A later launch handed over its arguments (program path first) and working directory.
void handle_second_instance(AppRef app, std::vector<std::string> args, std::string cwd);
