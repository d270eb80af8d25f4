// The system's IDNA lookup of one label piece, under idna_labels_win32.cpp.
#pragma once

#include <string>
#include <string_view>

namespace url_detail {

enum class IdnaStatus { ok, too_long, invalid };

struct IdnaLookup {
    IdnaStatus status;
    std::string ascii;
};

// IdnToAscii of one label that holds no hyphen, no symbol of is_uts46_only_symbol and at
// least one non-ASCII code point: UTS #46 mapping and IDNA2008 validation, then Punycode.
IdnaLookup idna_lookup_label(std::string_view utf8_label);

}  // namespace url_detail
