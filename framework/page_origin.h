// Where a page comes from, as the command access check sees it: one of the local pages, or a
// remote page with its address.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct LocalPage {};
struct RemotePage {
    std::string address;
};
using PageOrigin = std::variant<LocalPage, RemotePage>;

// Local only when the address parses and is on the local page origin (scheme, host and no
// port); every other address, including one that does not parse, is remote.
PageOrigin page_origin_of(std::string_view address);

// "scheme://host[:port]" of an address, or none when it does not parse. Two documents are
// of one origin when these are equal.
std::optional<std::string> origin_of_address(std::string_view address);
