// The rule of the windows that have a navigation handler, without the handler's hand-off: true
// when a web address may load in the window. The program defines it and links it into both
// itself and the web-process extension, so that both processes decide every address alike.
#pragma once

#include "url.h"

bool navigation_rule_allows(const Url& url);
