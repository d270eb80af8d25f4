// LinkRegistry: the URL schemes the program handles. It registers them for the current user,
// takes up a link given as the launch's only argument and announces it to the application.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "link_settings.h"
#include "scheme_registration.h"

// The opened-links announcement; its payload is a JSON array of URL strings. Only this
// facility emits it (application events are native only).
inline constexpr std::string_view OPENED_LINKS_EVENT = "link-registry://opened-links";

// The facility. Its setup reads the settings under "deep-link" of the context's facility
// settings (none when the key is absent), then hands `argv` (the program first) to
// deliver_link_args. Malformed settings fail the setup.
Facility link_registry_facility(std::vector<std::string> argv);

// Sets the facility up with the given settings (none: the facility does nothing); what the
// facility's setup does after reading them.
void start_link_registry(const AppRef& app, std::optional<LinkSettings> settings,
                         const SchemeOwner& owner);

// Takes up a launch's arguments: only exactly [program, link] where the link parses as a URL
// whose scheme equals a configured scheme. The link then becomes the current link and is
// announced as OPENED_LINKS_EVENT with the payload "[" + its href as a JSON string + "]".
// Anything else does nothing. On the event-loop thread.
void deliver_link_args(const AppRef& app, const std::vector<std::string>& args);

// The last link taken up, as its href; none before the first. Safe on any thread.
std::optional<std::string> current_link(const AppRef& app);

// The configured schemes in order; empty without settings.
std::vector<std::string> configured_schemes(const AppRef& app);

// Registers the scheme for the current user (see register_scheme_for_user), naming the
// application's identifier. Fails when the facility was not set up.
Result<> register_url_scheme(const AppRef& app, std::string_view scheme);
