// From a request address to the page key it asks for.
#pragma once

#include <string>
#include <string_view>

// The page name of a request: the path after the origin, query and fragment
// cut off, one trailing "/" dropped, percent-decoded (invalid UTF-8 becomes
// U+FFFD), without its leading "/"; "index.html" when nothing is left.
std::string request_page_name(std::string_view url);

// "/" + the name's components joined by "/"; "\" also separates, empty and "."
// components vanish, ".." stays a component (and so matches no page).
std::string page_key(std::string_view name);
