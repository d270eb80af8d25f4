// IDNA through libidn2.
#include <idn2.h>

#include <cstdlib>

#include "idna.h"

namespace url_detail {

IdnaLookup idna_lookup_label(std::string_view utf8_label) {
    // Copied into a std::string so the library gets NUL-terminated input.
    std::string input(utf8_label);
    char* output = nullptr;
    int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(input.c_str()),
                            reinterpret_cast<uint8_t**>(&output), IDN2_NONTRANSITIONAL);
    // Length errors map to too_long, so callers can tell them apart from other failures; every
    // other non-OK code means invalid.
    if (rc == IDN2_TOO_BIG_LABEL || rc == IDN2_TOO_BIG_DOMAIN || rc == IDN2_PUNYCODE_BIG_OUTPUT) {
        return {IdnaStatus::too_long, {}};
    }
    if (rc != IDN2_OK) return {IdnaStatus::invalid, {}};
    // The output is copied into the result before idn2_free releases the library's buffer.
    IdnaLookup result{IdnaStatus::ok, output};
    idn2_free(output);
    return result;
}

}  // namespace url_detail
