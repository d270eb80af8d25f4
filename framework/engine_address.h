// How an address that the web engine is about to load is put to a navigation rule, alike in the
// UI process and in the GTK runtime's web process. No toolkit here: the tests run it as it stands.
#pragma once

#include <functional>
#include <string_view>

#include "url.h"

using NavigationRule = std::function<bool(const Url&)>;

// True when the address may load. An address the URL parser accepts goes to the rule. One it
// rejects is refused, without asking the rule, when it names the http or https scheme (the
// engine would load it, the rule could not judge it); any other is left to the engine.
bool engine_address_allowed(std::string_view uri, const NavigationRule& rule);
