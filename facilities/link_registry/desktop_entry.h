// The texts of a Linux URL-scheme registration: a desktop entry that opens links of a scheme
// with the program, and the mimeapps.list line that makes it the scheme's default handler.
#pragma once

#include <string>
#include <string_view>

#include "error.h"
#include "scheme_registration.h"

// "<identifier>-<scheme>.desktop". Fails for a scheme that is not lower-case letters, digits
// and "-" starting with a letter, so that it stays a plain file name and desktop-file id.
Result<std::string> desktop_file_id(std::string_view identifier, std::string_view scheme);

// One Exec argument: in double quotes, with the characters the Exec rules reserve escaped and
// "%" doubled, then escaped once more as a desktop-entry string value.
std::string desktop_exec_argument(std::string_view argument);

// The whole desktop entry: Exec is the program path as one argument and "%u".
std::string desktop_entry_text(const SchemeOwner& owner, std::string_view scheme,
                               std::string_view program);

// mimeapps.list with "<mime_type>=<desktop_id>;" under [Default Applications]: the first
// existing line of that key is replaced and later ones dropped, or the line goes at the end of
// the group (made when missing). Every other line stays as it was.
std::string set_default_application(std::string_view mimeapps, std::string_view mime_type,
                                    std::string_view desktop_id);
