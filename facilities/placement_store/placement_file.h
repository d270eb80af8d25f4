// The placement file's text: a JSON object of records keyed by window label.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "placement_record.h"

// The table the text holds, or nothing when the text is unusable in any way: then no record
// of it counts. Records are objects of the ten members (any order, others skipped) or arrays
// of the ten values in member order; a later record for the same label wins.
std::optional<PlacementTable> read_placement_table(std::string_view text);

// The file's text: two-space indents, one member a line, LF line ends and none after the
// final brace; an empty table is "{}".
std::string write_placement_table(const PlacementTable& table);
