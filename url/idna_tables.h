// Unicode properties that the IDNA lookup does not expose (tables in idna_tables.cpp,
// written by make_idna_tables.py).
#pragma once

namespace url_detail {

// Valid in UTS #46 though IDNA2008 disallows it (the "NV8" symbols and punctuation,
// such as U+2603 or U+00A9). Such a code point maps to itself.
bool is_uts46_only_symbol(char32_t cp);
// Of bidi class R or AL.
bool is_right_to_left(char32_t cp);

}  // namespace url_detail
