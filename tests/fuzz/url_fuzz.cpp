// Any bytes, with and without a base: parsing never crashes, and the href of a parsed URL
// parses again to the same URL (the serialisation is a fixed point).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url.h"

namespace {

void check_round_trip(const Url& url) {
    std::string href = url_href(url);
    Result<Url> again = parse_url(href);
    if (!again || url_href(*again) != href || *again != url) std::abort();
    (void)url_origin(url);
    (void)url_host(url);
    (void)url_query(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (Result<Url> url = parse_url(input)) check_round_trip(*url);
    // The first line, when there is one, serves as the base of the rest.
    size_t newline = input.find('\n');
    if (newline == std::string_view::npos) return 0;
    Result<Url> base = parse_url(input.substr(0, newline));
    if (!base) return 0;
    if (Result<Url> url = parse_url(input.substr(newline + 1), *base)) check_round_trip(*url);
    return 0;
}
