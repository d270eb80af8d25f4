// IPv4 and IPv6 address hosts: parsing in every form the URL standard accepts, and
// their serialisation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "error.h"

namespace url_detail {

using Ipv6Address = std::array<uint16_t, 8>;

// True when the last label (ignoring one trailing empty label) is a number, so that the
// host must be an IPv4 address.
bool ends_in_a_number(std::string_view host);
// Decimal, octal ("0" prefix) and hexadecimal ("0x") parts, one to four of them.
Result<uint32_t> parse_ipv4(std::string_view host);
std::string serialize_ipv4(uint32_t address);

// The text between the brackets: compression ("::") and an embedded IPv4 tail.
Result<Ipv6Address> parse_ipv6(std::string_view input);
// Lower-case hex pieces, the first longest run of two or more zero pieces as "::".
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace url_detail
