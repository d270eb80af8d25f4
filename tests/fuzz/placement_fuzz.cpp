// The placement file on arbitrary bytes, against a second reading of them. The text is read
// again here as plain JSON (nlohmann-json's tree, with its parse events noting names given
// twice), and the table it should give is worked out member by member: the reader must accept
// exactly then and give exactly that table. The same bytes also build a table for the writer,
// with labels full of quotes, backslashes and control characters: its text must be the fixed
// layout and read back to the same table.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "placement_file.h"

namespace {

using nlohmann::json;

const std::array<const char*, 10> NAMES = {"width",     "height",    "x",         "y",
                                           "prev_x",    "prev_y",    "maximized", "visible",
                                           "decorated", "fullscreen"};

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "placement_fuzz: %s\n", what.c_str());
    std::abort();
}

std::optional<std::int64_t> integer_in(const json& v, std::int64_t low, std::int64_t high) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > std::uint64_t(high)) return std::nullopt;
        return std::int64_t(n);
    }
    if (!v.is_number_integer()) return std::nullopt;
    auto n = v.get<std::int64_t>();
    if (n < low || n > high) return std::nullopt;
    return n;
}

// Stores value `i` of a record (in member order) when it has that member's type and range.
bool take(PlacementRecord& r, std::size_t i, const json& v) {
    if (i >= 6) {
        if (!v.is_boolean()) return false;
        std::array<bool*, 4> flags = {&r.maximized, &r.visible, &r.decorated, &r.fullscreen};
        *flags[i - 6] = v.get<bool>();
        return true;
    }
    auto n = i < 2 ? integer_in(v, 0, 4294967295LL) : integer_in(v, INT32_MIN, INT32_MAX);
    if (!n) return false;
    std::array<std::int64_t, 6> values = {r.width, r.height, r.x, r.y, r.prev_x, r.prev_y};
    values[i] = *n;
    r.width = std::uint32_t(values[0]);
    r.height = std::uint32_t(values[1]);
    r.x = std::int32_t(values[2]);
    r.y = std::int32_t(values[3]);
    r.prev_x = std::int32_t(values[4]);
    r.prev_y = std::int32_t(values[5]);
    return true;
}

// A record as an object of the ten members, each once, or an array of exactly ten values.
std::optional<PlacementRecord> record_of(const json& v, const std::vector<std::string>& names) {
    PlacementRecord r;
    if (v.is_array()) {
        if (v.size() != NAMES.size()) return std::nullopt;
        for (std::size_t i = 0; i < NAMES.size(); ++i) {
            if (!take(r, i, v[i])) return std::nullopt;
        }
        return r;
    }
    if (!v.is_object()) return std::nullopt;
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        std::size_t given = 0;
        for (const auto& name : names) given += name == NAMES[i];
        if (given != 1 || !take(r, i, v.at(NAMES[i]))) return std::nullopt;
    }
    return r;
}

// The table the text should give, or none when it must be refused.
std::optional<PlacementTable> expected_table(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    PlacementTable table;
    bool usable = true;
    std::string label;
    std::vector<std::string> names;  // of the record being read
    auto event = [&](int depth, json::parse_event_t e, json& parsed) {
        using E = json::parse_event_t;
        if (depth == 0 && e == E::array_start) usable = false;
        if (depth == 1 && e == E::key) label = parsed.get<std::string>();
        if (depth == 1 && (e == E::object_start || e == E::array_start)) names.clear();
        if (depth == 2 && e == E::key) names.push_back(parsed.get<std::string>());
        if (depth == 1 && e == E::value) usable = false;
        if (depth == 1 && (e == E::object_end || e == E::array_end)) {
            auto record = record_of(parsed, names);
            if (record)
                table.insert_or_assign(label, *record);
            else
                usable = false;
        }
        return true;
    };
    json document = json::parse(text, event, false);
    if (document.is_discarded() || !document.is_object() || !usable) return std::nullopt;
    return table;
}

std::string describe(const std::optional<PlacementTable>& table) {
    if (!table) return "refused";
    std::string out = "{";
    for (const auto& [label, r] : *table) {
        out += json(label).dump(-1, ' ', true, json::error_handler_t::replace) + ": [" +
               std::to_string(r.width) + "," + std::to_string(r.height) + "," +
               std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.prev_x) +
               "," + std::to_string(r.prev_y) + "," + std::to_string(r.maximized) +
               std::to_string(r.visible) + std::to_string(r.decorated) +
               std::to_string(r.fullscreen) + "] ";
    }
    return out + "}";
}

void check_reader(std::string_view text) {
    auto got = read_placement_table(text);
    auto want = expected_table(text);
    if (got != want) finding("read as " + describe(got) + ", expected " + describe(want));
}

// A label of valid UTF-8 (the only labels a window has) from any bytes: ASCII stays, every
// other byte becomes one of a few characters of two, three and four bytes.
std::string label_from(const std::string& bytes) {
    static const std::array<const char*, 4> wide = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                                    "\xE2\x80\xA8"};
    std::string label;
    for (unsigned char b : bytes) label += b < 0x80 ? std::string(1, char(b)) : wide[b % 4];
    return label;
}

PlacementTable table_from(FuzzedDataProvider& in) {
    PlacementTable table;
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
        PlacementRecord r;
        r.width = in.ConsumeIntegral<std::uint32_t>();
        r.height = in.ConsumeIntegral<std::uint32_t>();
        r.x = in.ConsumeIntegral<std::int32_t>();
        r.y = in.ConsumeIntegral<std::int32_t>();
        r.prev_x = in.ConsumeIntegral<std::int32_t>();
        r.prev_y = in.ConsumeIntegral<std::int32_t>();
        r.maximized = in.ConsumeBool();
        r.visible = in.ConsumeBool();
        r.decorated = in.ConsumeBool();
        r.fullscreen = in.ConsumeBool();
        table.insert_or_assign(label_from(in.ConsumeRandomLengthString(24)), r);
    }
    return table;
}

// The fixed layout, with the label written as nlohmann-json writes a string.
std::string layout_of(const PlacementTable& table) {
    if (table.empty()) return "{}";
    std::string out = "{\n";
    std::size_t left = table.size();
    for (const auto& [label, r] : table) {
        out += "  " + json(label).dump() + ": {\n";
        std::array<std::string, 10> values = {std::to_string(r.width),  std::to_string(r.height),
                                              std::to_string(r.x),      std::to_string(r.y),
                                              std::to_string(r.prev_x), std::to_string(r.prev_y),
                                              json(r.maximized).dump(), json(r.visible).dump(),
                                              json(r.decorated).dump(), json(r.fullscreen).dump()};
        for (std::size_t i = 0; i < NAMES.size(); ++i)
            out += std::string("    \"") + NAMES[i] + "\": " + values[i] + (i < 9 ? ",\n" : "\n");
        out += --left ? "  },\n" : "  }\n";
    }
    return out + "}";
}

void check_writer(const PlacementTable& table) {
    std::string text = write_placement_table(table);
    std::string want = layout_of(table);
    if (text != want) finding("wrote\n" + text + "\ninstead of\n" + want);
    auto again = read_placement_table(text);
    if (again != table) finding("the written table reads back as " + describe(again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_reader(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider in(data, size);
    check_writer(table_from(in));
    return 0;
}
