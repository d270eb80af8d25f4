// The percent-encode sets of the URL standard, percent-encoding and -decoding.
#pragma once

#include <string>
#include <string_view>

namespace url_detail {

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

// True when the byte is percent-encoded in the set. Bytes of non-ASCII code points are
// in every set.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the bytes, percent-encoding those in the set. Input must be UTF-8, so that
// encoding byte by byte is the standard's "UTF-8 percent-encode" of each code point.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);
void append_percent_encoded(std::string& out, char byte, EncodeSet set);

// Replaces each "%XY" with the byte 0xXY; other bytes pass through.
std::string percent_decode(std::string_view input);

}  // namespace url_detail
