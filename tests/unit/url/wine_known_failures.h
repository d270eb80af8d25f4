// Hosts that Wine's IdnToAscii gets wrong, with the reason; none elsewhere. Each must still
// come out wrong there, so that the list stays honest.
#pragma once

#include <map>
#include <string>

inline const std::map<std::string, std::string>& wine_known_host_failures() {
#ifdef _WIN32
    static const std::string bidi = "IdnToAscii (Wine) checks no bidi rule";
    static const std::string joiner = "IdnToAscii (Wine) drops ZWJ and ZWNJ (transitional)";
    static const std::map<std::string, std::string> cases = {
        {"\u064Aa", bidi},
        {"look\u05BEout.net", bidi},
        {"a\u05D0.example", bidi},
        {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3", joiner},
        {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3.com", joiner},
        {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC", joiner},
        {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC.com", joiner},
        {"a\u200Db.example", joiner},
        {"\u03B2\u03CC\u03BB\u03BF\u03C2.com", "IdnToAscii (Wine) maps final sigma (transitional)"},
        {"\u1100\u1161.example", "IdnToAscii (Wine) does not compose conjoining jamo"},
    };
#else
    static const std::map<std::string, std::string> cases;
#endif
    return cases;
}
