// RFC 3339 date-time check, for the manifest's publication date.
#pragma once

#include <string_view>

// "YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)"; "T" and "Z" in either case; calendar checked.
bool is_rfc3339_date_time(std::string_view text);
