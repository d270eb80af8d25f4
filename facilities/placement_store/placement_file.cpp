/*
 * Reads and writes the window-placement table as JSON text. Reading streams the parser's events
 * through TableReader, a state machine that builds each record from defaults and checks every
 * value's kind and range through assign. It rejects the whole text at the first event out of
 * shape. Writing emits a fixed layout by hand, with labels in the map's order and members in
 * MEMBER_NAMES order.
 */
#include "placement_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// The order is the array form's value order and the index scheme assign relies on: 0-1 unsigned
// sizes, 2-5 signed positions, 6-9 flags.
constexpr std::array<std::string_view, 10> MEMBER_NAMES{
    "width",  "height",    "x",       "y",         "prev_x",
    "prev_y", "maximized", "visible", "decorated", "fullscreen"};
constexpr std::size_t MEMBER_COUNT = MEMBER_NAMES.size();
// One past the last index, so it never selects a member.
constexpr std::size_t UNKNOWN_MEMBER = MEMBER_COUNT;

// One scalar of the file, as the parser reports it.
struct Scalar {
    enum class Kind { Integer, Boolean, Other } kind = Kind::Other;
    std::int64_t integer = 0;
    bool boolean = false;
};

// Stores the value into member `index` when it has that member's kind and range.
bool assign(PlacementRecord& r, std::size_t index, const Scalar& v) {
    if (index >= 6) {
        if (v.kind != Scalar::Kind::Boolean) return false;
        std::array<bool*, 4> flags{&r.maximized, &r.visible, &r.decorated, &r.fullscreen};
        *flags[index - 6] = v.boolean;
        return true;
    }
    if (v.kind != Scalar::Kind::Integer) return false;
    if (index < 2) {
        // Sizes must fit 32 unsigned bits, 0 to 4294967295; -1 or 4294967296 rejects the text.
        if (v.integer < 0 || v.integer > 4294967295) return false;
        (index == 0 ? r.width : r.height) = std::uint32_t(v.integer);
        return true;
    }
    // Positions must fit 32 signed bits.
    if (v.integer < -2147483648LL || v.integer > 2147483647) return false;
    std::array<std::int32_t*, 4> numbers{&r.x, &r.y, &r.prev_x, &r.prev_y};
    *numbers[index - 2] = std::int32_t(v.integer);
    return true;
}

std::size_t member_index(std::string_view name) {
    for (std::size_t i = 0; i < MEMBER_COUNT; ++i) {
        if (MEMBER_NAMES[i] == name) return i;
    }
    return UNKNOWN_MEMBER;
}

// Follows the parser's events through the table's shape; any event out of shape stops it.
class TableReader final : public nlohmann::json_sax<Json> {
  public:
    PlacementTable table;
    bool finished() const { return where == Where::Done; }

    bool null() override { return scalar({}); }
    bool boolean(bool value) override { return scalar({Scalar::Kind::Boolean, 0, value}); }
    bool number_integer(number_integer_t value) override {
        return scalar({Scalar::Kind::Integer, value, false});
    }
    bool number_unsigned(number_unsigned_t value) override {
        // Values above INT64_MAX cannot be held as Integer, so they count as Other and fail any
        // known member.
        if (value > std::uint64_t(INT64_MAX)) return scalar({});
        return scalar({Scalar::Kind::Integer, std::int64_t(value), false});
    }
    bool number_float(number_float_t, const string_t&) override { return scalar({}); }
    bool string(string_t&) override { return scalar({}); }
    // Returning false stops the parse.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override;
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Start is before the outer object, and Table is inside it awaiting a label. Record means a
    // label was read and its value comes next. ObjectRecord and ArrayRecord are inside a record,
    // and Member means a member's key was read. Skipping is inside a container that is an unknown
    // member's value, and Done means the outer object closed.
    enum class Where { Start, Table, Record, ObjectRecord, Member, ArrayRecord, Skipping, Done };
    Where where = Where::Start;
    std::string label;
    PlacementRecord record;
    // Which members the current record has set; store requires all ten.
    std::array<bool, MEMBER_COUNT> seen{};
    std::size_t member = 0;  // the member whose value comes next, or the array's next index
    // Counts containers open inside the skipped value, so only the skipped value's own closing
    // event ends the skip.
    std::size_t skip_depth = 0;

    bool scalar(const Scalar& value);
    bool open(bool array);
    bool close();
    bool store();
};

bool TableReader::key(string_t& name) {
    if (where == Where::Table) {
        label = name;
        where = Where::Record;
        return true;
    }
    // Keys inside a skipped value are ignored; a key anywhere else is out of shape.
    if (where != Where::ObjectRecord) return where == Where::Skipping;
    member = member_index(name);
    // A known member given twice in one record rejects the text; repeated unknown keys are
    // allowed.
    if (member != UNKNOWN_MEMBER && seen[member]) return false;
    where = Where::Member;
    return true;
}

bool TableReader::scalar(const Scalar& value) {
    switch (where) {
        case Where::Skipping:
            return true;
        case Where::Member:
            where = Where::ObjectRecord;
            // An unknown member's scalar is ignored and not marked as seen.
            if (member == UNKNOWN_MEMBER) return true;
            seen[member] = true;
            return assign(record, member, value);
        case Where::ArrayRecord:
            // An eleventh value in an array record rejects the text.
            if (member == MEMBER_COUNT) return false;
            seen[member] = true;
            return assign(record, member++, value);
        // A scalar as a label's value, or at the top level, is out of shape.
        default:
            return false;
    }
}

bool TableReader::open(bool array) {
    switch (where) {
        case Where::Start:
            where = Where::Table;
            // The top level must be an object; an array there fails.
            return !array;
        case Where::Record:
            // Each record starts from DEFAULT_RECORD with nothing seen.
            record = DEFAULT_RECORD;
            seen = {};
            member = 0;
            where = array ? Where::ArrayRecord : Where::ObjectRecord;
            return true;
        case Where::Member:
            // A known member whose value is an object or array rejects the text; an unknown
            // member's container is skipped whole.
            if (member != UNKNOWN_MEMBER) return false;
            where = Where::Skipping;
            skip_depth = 1;
            return true;
        case Where::Skipping:
            ++skip_depth;
            return true;
        // A container inside an array record, or any opening after Done, is out of shape.
        default:
            return false;
    }
}

bool TableReader::close() {
    switch (where) {
        case Where::Table:
            where = Where::Done;
            return true;
        case Where::ObjectRecord:
        case Where::ArrayRecord:
            // Closing either record form checks completeness. end_object and end_array share close
            // because the parser reports only matched brackets.
            return store();
        case Where::Skipping:
            if (--skip_depth == 0) where = Where::ObjectRecord;
            return true;
        default:
            return false;
    }
}

// Every member must be present; an array has exactly as many values as there are members.
bool TableReader::store() {
    for (bool present : seen) {
        if (!present) return false;
    }
    table.insert_or_assign(label, record);
    where = Where::Table;
    return true;
}

// A JSON string in the placement file's fixed layout: quote, backslash and control characters.
void append_label(std::string& out, std::string_view label) {
    out += '"';
    for (char ch : label) {
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u00%02x", unsigned(ch));
                    out += escaped;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void append_record(std::string& out, const PlacementRecord& r) {
    // Flags are written as JSON true or false, sizes and positions as decimal integers.
    auto flag = [](bool on) { return on ? "true" : "false"; };
    std::array<std::string, MEMBER_COUNT> values{std::to_string(r.width),  std::to_string(r.height),
                                                 std::to_string(r.x),      std::to_string(r.y),
                                                 std::to_string(r.prev_x), std::to_string(r.prev_y),
                                                 flag(r.maximized),        flag(r.visible),
                                                 flag(r.decorated),        flag(r.fullscreen)};
    for (std::size_t i = 0; i < MEMBER_COUNT; ++i) {
        out += "    \"";
        out += MEMBER_NAMES[i];
        // Every member but the last ends with a comma.
        out += "\": " + values[i] + (i + 1 < MEMBER_COUNT ? ",\n" : "\n");
    }
}

}  // namespace

std::optional<PlacementTable> read_placement_table(std::string_view text) {
    // The parser would skip a byte-order mark; the file must not have one.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    TableReader reader;
    // sax_parse fails as soon as any handler returns false, so the first out-of-shape event
    // rejects the whole text.
    if (!Json::sax_parse(text.begin(), text.end(), &reader) || !reader.finished()) {
        return std::nullopt;
    }
    return std::move(reader.table);
}

std::string write_placement_table(const PlacementTable& table) {
    // An empty table is written on one line with no line break.
    if (table.empty()) return "{}";
    std::string out = "{\n";
    std::size_t left = table.size();
    // The map iterates labels in byte order, so the same table always gives the same text.
    for (const auto& [label, record] : table) {
        out += "  ";
        append_label(out, label);
        out += ": {\n";
        append_record(out, record);
        // left counts the records still to write, so only the last one closes without a comma.
        out += --left > 0 ? "  },\n" : "  }\n";
    }
    out += "}";
    return out;
}
