// Writing the Linux URL-scheme registration into given folders.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.h"
#include "scheme_registration.h"

struct UserDataDirs {
    std::filesystem::path applications;  // $XDG_DATA_HOME/applications
    std::filesystem::path mimeapps;      // $XDG_CONFIG_HOME/mimeapps.list
};

// The folders from $XDG_DATA_HOME and $XDG_CONFIG_HOME, each taken only when absolute, else
// from $HOME (~/.local/share and ~/.config). Fails without a usable $HOME where one is needed.
Result<UserDataDirs> user_data_dirs();

// Writes the scheme's desktop entry naming `program`, then makes it the scheme's default in
// mimeapps.list. Each file is replaced atomically (temporary file, then rename); a
// mimeapps.list that is a symbolic link is written where the link points.
Result<> write_scheme_handler(const UserDataDirs& dirs, const SchemeOwner& owner,
                              std::string_view scheme, std::string_view program);
