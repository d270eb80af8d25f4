/*
 * Looks up the six special schemes and their default ports by a linear search of one table; file
 * is special but has no default port.
 */
#include "schemes.h"

#include <array>
#include <utility>

namespace url_detail {

namespace {

struct SpecialScheme {
    std::string_view name;
    std::optional<uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecial{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    for (const SpecialScheme& s : kSpecial) {
        if (s.name == scheme) return true;
    }
    return false;
}

// Gives none both for file and for any scheme not in the table.
std::optional<uint16_t> default_port(std::string_view scheme) {
    for (const SpecialScheme& s : kSpecial) {
        if (s.name == scheme) return s.port;
    }
    return std::nullopt;
}

}  // namespace url_detail
