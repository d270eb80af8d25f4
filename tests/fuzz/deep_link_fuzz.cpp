// Any link the program is handed either composes to an address of the remote application's
// origin or is refused.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "deep_links.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto link = parse_url(input);
    if (!link) return 0;
    auto composed = compose_deep_link(*link);
    if (!composed) return 0;
    static const Url base = *parse_url(REMOTE_APP_URL);
    if (url_scheme(*composed) != url_scheme(base) || url_host(*composed) != url_host(base) ||
        url_port(*composed) != url_port(base)) {
        std::abort();
    }
    return 0;
}
