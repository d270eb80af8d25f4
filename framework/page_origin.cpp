/*
 * Turns an address into its origin text. A page is local only when that text equals
 * local_origin(); every other page is remote and keeps its full address.
 */
#include "page_origin.h"

#include "local_origin.h"
#include "url.h"

namespace {

std::string origin_text(const Url& url) {
    std::string origin = url.scheme + "://" + url.host.value_or("");
    if (url.port) origin += ":" + std::to_string(*url.port);
    return origin;
}

}  // namespace

std::optional<std::string> origin_of_address(std::string_view address) {
    auto url = parse_url(address);
    if (!url) return std::nullopt;
    return origin_text(*url);
}

PageOrigin page_origin_of(std::string_view address) {
    if (auto origin = origin_of_address(address); origin && *origin == local_origin()) {
        return LocalPage{};
    }
    return RemotePage{std::string(address)};
}
