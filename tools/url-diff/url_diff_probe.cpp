// Our side of the URL differential check: reads one JSON array [input, base or null] a line
// and writes for each the href as a JSON string, or null when parsing fails.
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "url.h"

namespace {

nlohmann::json href_of(const nlohmann::json& item) {
    if (!item.is_array() || item.size() != 2 || !item[0].is_string()) return "bad input line";
    std::optional<Url> base;
    if (item[1].is_string()) {
        Result<Url> parsed = parse_url(item[1].get<std::string>());
        if (!parsed) return nullptr;
        base = std::move(*parsed);
    }
    std::string input = item[0].get<std::string>();
    Result<Url> url = base ? parse_url(input, *base) : parse_url(input);
    if (!url) return nullptr;
    return url_href(*url);
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        nlohmann::json item = nlohmann::json::parse(line, nullptr, false);
        std::cout << href_of(item).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n';
    }
    return 0;
}
