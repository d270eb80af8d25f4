// Turning a shell-ui page into what the executable serves: build-time values
// substituted into it, and the text of its one inline script found.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"

// One "@NAME@" token of a page and the text that replaces it.
struct PageDefine {
    std::string name;
    std::string value;
};

// The value as it may stand between the double quotes of a JavaScript string
// inside an HTML script element: no quote, backslash, "<" or line break survives.
std::string js_string_escape(std::string_view value);

// Replaces every "@NAME@" with the escaped value; fails when a token of that
// form is left over, so a misspelt define cannot reach the served page.
Result<std::string> substitute_defines(std::string_view page,
                                       const std::vector<PageDefine>& defines);

// The exact text between the page's one "<script>" start tag and its end tag.
Result<std::string_view> inline_script_text(std::string_view page);

// "'sha256-<base64 of SHA-256 of text>'", the policy source that lets the script run.
std::string sha256_source(std::string_view text);
