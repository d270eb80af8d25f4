// A JSON reader that records every member name given twice in one object.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a duplicate was seen: member names and array indices from the root, ending with the
// duplicated name.
using JsonPath = std::vector<std::string>;

struct StrictJson {
    nlohmann::json value;
    std::vector<JsonPath> duplicates;
};

// None when the text is not JSON. Never throws.
std::optional<StrictJson> parse_strict_json(std::string_view text);
