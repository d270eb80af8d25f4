// Registering the program for the current user as the handler of one URL scheme. Free of the
// framework so that it builds on every target.
#pragma once

#include <string>
#include <string_view>

#include "error.h"

struct SchemeOwner {
    std::string identifier;    // names the Windows registration ("URL:<identifier> protocol")
    std::string product_name;  // the Linux desktop entry's Name
};

// Points links of `scheme` at this program file, rewriting every value each time so that the
// registration follows the program when it moves. Fails when the program path cannot be
// obtained or a write fails; what was written before the failure stays.
//
// Windows: HKCU\Software\Classes\<scheme> (default "URL:<identifier> protocol", "URL Protocol"
// empty), its DefaultIcon ("<path>,0") and shell\open\command ("\"<path>\" \"%1\"").
// Linux: the desktop entry <identifier>-<scheme>.desktop in the user's applications folder,
// made the scheme's default handler in the user's mimeapps.list.
Result<> register_scheme_for_user(const SchemeOwner& owner, std::string_view scheme);
