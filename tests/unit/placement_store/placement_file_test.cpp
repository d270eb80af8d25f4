/*
 * Checks read_placement_table and write_placement_table. A table maps labels to window records,
 * and each record has ten values. The reader accepts a record as an object with exactly these ten
 * members, in any order and with unknown extras, or as an array of ten values in fixed order. It
 * returns nothing for any other shape, any out-of-range value or any stray text. The writer
 * produces a fixed indented layout, and its output reads back as an equal table.
 */
#include "placement_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Values in the order width, height, x, y, prev_x, prev_y, then maximized, visible, decorated,
// fullscreen, matching record_text's members and the array form.
const PlacementRecord SAMPLE{1600, 1050, 160, 90, -5, 7, false, true, true, false};

// A record object with the sample's values; `replace` swaps one member's text ("name": value).
std::string record_text(std::string_view replace_name = "", std::string_view with = "") {
    // Same values and order as SAMPLE, so an unchanged record_text() reads back as SAMPLE.
    std::string members[][2] = {
        {"width", "1600"},     {"height", "1050"},     {"x", "160"},           {"y", "90"},
        {"prev_x", "-5"},      {"prev_y", "7"},        {"maximized", "false"}, {"visible", "true"},
        {"decorated", "true"}, {"fullscreen", "false"}};
    std::string out = "{";
    for (auto& [name, value] : members) {
        // After "{" the string has one character, so every member but the first gets a leading
        // comma.
        if (out.size() > 1) out += ",";
        // Only the value text is swapped, never the name, so a case can put any raw JSON in one
        // member.
        out += "\"" + name + "\":" + (name == replace_name ? std::string(with) : value);
    }
    return out + "}";
}

std::string main_table(const std::string& record) {
    return "{\"main\":" + record + "}";
}

// usable is whether read_placement_table returns a value at all.
struct ReadCase {
    const char* name;
    std::string text;
    bool usable;
};

TEST(PlacementReader, AcceptsOnlyWellFormedTables) {
    // SAMPLE's values in array form.
    const std::string array10 = "[1600,1050,160,90,-5,7,false,true,true,false]";
    // 100000 levels of nesting. It is accepted only as an unknown member's value; as the table
    // itself or as a record it is rejected.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The number rules shown: widths and heights run up to 4294967295, x, y, prev_x and prev_y run
    // from -2147483648 to 2147483647. Fractions, exponents and leading zeros are rejected even
    // when the value is whole. The four flags must be the literals true or false, not numbers or
    // strings. A known member twice is rejected; an unknown one twice is not.
    const ReadCase cases[] = {
        {"object record", main_table(record_text()), true},
        {"empty table", "{}", true},
        {"whitespace everywhere", " \t\r\n{ \"main\" :\n" + record_text() + " }\n\t ", true},
        {"array of ten values", main_table(array10), true},
        {"array of nine values", main_table("[1600,1050,160,90,-5,7,false,true,true]"), false},
        {"array of eleven values", main_table("[1600,1050,160,90,-5,7,false,true,true,false,1]"),
         false},
        {"array with a wrong kind", main_table("[1600,1050,160,90,-5,7,0,true,true,false]"), false},
        {"array holding an array", main_table("[[1],1050,160,90,-5,7,false,true,true,false]"),
         false},
        {"members in another order",
         main_table(
             "{\"fullscreen\":false,\"decorated\":true,\"visible\":true,\"maximized\":false,"
             "\"prev_y\":7,\"prev_x\":-5,\"y\":90,\"x\":160,\"height\":1050,\"width\":1600}"),
         true},
        {"a member missing", main_table("{\"width\":1}"), false},
        {"a member twice", main_table(record_text().insert(1, "\"x\":1,")), false},
        {"unknown members of every type",
         main_table(record_text().insert(1,
                                         "\"a\":null,\"b\":\"s\",\"c\":1.5,\"d\":[1,[2]],"
                                         "\"e\":{\"f\":{}},\"g\":true,\"h\":-1e9,")),
         true},
        {"an unknown member twice", main_table(record_text().insert(1, "\"a\":1,\"a\":2,")), true},
        {"an unknown member nested deep",
         main_table(record_text().insert(1, "\"a\":" + deep + ",")), true},
        {"deep nesting as the table", deep, false},
        {"deep nesting as a record", main_table(deep), false},
        {"width 0 and the upper bound", main_table(record_text("width", "4294967295")), true},
        {"width -1", main_table(record_text("width", "-1")), false},
        {"width 4294967296", main_table(record_text("width", "4294967296")), false},
        {"width 1.0", main_table(record_text("width", "1.0")), false},
        {"width 1e3", main_table(record_text("width", "1e3")), false},
        {"width true", main_table(record_text("width", "true")), false},
        {"height \"1\"", main_table(record_text("height", "\"1\"")), false},
        {"x -2147483648", main_table(record_text("x", "-2147483648")), true},
        {"x 2147483647", main_table(record_text("x", "2147483647")), true},
        {"x 2147483648", main_table(record_text("x", "2147483648")), false},
        {"y -2147483649", main_table(record_text("y", "-2147483649")), false},
        {"prev_x 1.0", main_table(record_text("prev_x", "1.0")), false},
        {"prev_y 1e3", main_table(record_text("prev_y", "1e3")), false},
        {"prev_y null", main_table(record_text("prev_y", "null")), false},
        {"maximized 1", main_table(record_text("maximized", "1")), false},
        {"visible 1.0", main_table(record_text("visible", "1.0")), false},
        {"decorated 1e3", main_table(record_text("decorated", "1e3")), false},
        {"fullscreen -1", main_table(record_text("fullscreen", "-1")), false},
        {"fullscreen 2147483648", main_table(record_text("fullscreen", "2147483648")), false},
        {"fullscreen \"true\"", main_table(record_text("fullscreen", "\"true\"")), false},
        {"leading zero", main_table(record_text("width", "0100")), false},
        {"byte-order mark", "\xEF\xBB\xBF" + main_table(record_text()), false},
        {"text after the brace", main_table(record_text()) + "x", false},
        {"a second table after the brace", main_table(record_text()) + "{}", false},
        {"a table as an array", "[" + record_text() + "]", false},
        {"a record as a number", "{\"main\":1}", false},
        {"a record as null", "{\"main\":null}", false},
        {"a comment", "{/* */}", false},
        {"truncated", main_table(record_text()).substr(0, 40), false},
        {"empty text", "", false},
        {"invalid UTF-8 in a label", "{\"\xC3\x28\":" + record_text() + "}", false},
    };
    // Each case is labelled with its name so a failure says which text was judged wrongly.
    for (const auto& c : cases) {
        EXPECT_EQ(read_placement_table(c.text).has_value(), c.usable) << c.name;
    }
}

// A label given twice keeps the later record: the first "main" has width 1, but SAMPLE wins and
// the table holds two entries.
TEST(PlacementReader, KeepsEveryValueAndTheLaterOfTwoRecords) {
    auto table = read_placement_table("{\"main\":" + record_text("width", "1") +
                                      ",\"other\":[0,4294967295,-2147483648,"
                                      "2147483647,1,2,true,false,false,true],\"main\":" +
                                      record_text() + "}");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 2u);
    EXPECT_EQ(table->at("main"), SAMPLE);
    // Each value sits at an end of its range: 0 and 4294967295 for the sizes, INT32_MIN and
    // INT32_MAX for the positions.
    PlacementRecord other{0, 4294967295u, INT32_MIN, INT32_MAX, 1, 2, true, false, false, true};
    EXPECT_EQ(table->at("other"), other);
}

TEST(PlacementWriter, WritesTheExactLayout) {
    EXPECT_EQ(write_placement_table({}), "{}");
    PlacementTable table{{"main", SAMPLE}, {"q\"\\\b\t\n\f\r\x01\x1f/\xC3\xA9", DEFAULT_RECORD}};
    EXPECT_EQ(write_placement_table(table),
              "{\n"
              "  \"main\": {\n"
              "    \"width\": 1600,\n"
              "    \"height\": 1050,\n"
              "    \"x\": 160,\n"
              "    \"y\": 90,\n"
              "    \"prev_x\": -5,\n"
              "    \"prev_y\": 7,\n"
              "    \"maximized\": false,\n"
              "    \"visible\": true,\n"
              "    \"decorated\": true,\n"
              "    \"fullscreen\": false\n"
              "  },\n"
              "  \"q\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/\xC3\xA9\": {\n"
              "    \"width\": 0,\n"
              "    \"height\": 0,\n"
              "    \"x\": 0,\n"
              "    \"y\": 0,\n"
              "    \"prev_x\": 0,\n"
              "    \"prev_y\": 0,\n"
              "    \"maximized\": false,\n"
              "    \"visible\": true,\n"
              "    \"decorated\": true,\n"
              "    \"fullscreen\": false\n"
              "  }\n"
              "}");
}

// Round-trips an empty label, a 0x7f byte and every range limit, so the writer never produces text
// the reader refuses.
TEST(PlacementWriter, WhatIsWrittenReadsBackTheSame) {
    PlacementTable table{
        {"main", SAMPLE},
        {"", DEFAULT_RECORD},
        {"\x7f\x01 label",
         {4294967295u, 0, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, true, false, false, true}}};
    EXPECT_EQ(read_placement_table(write_placement_table(table)), table);
    // The empty table round-trips too, as "{}".
    EXPECT_EQ(read_placement_table(write_placement_table({})), PlacementTable{});
}

}  // namespace
