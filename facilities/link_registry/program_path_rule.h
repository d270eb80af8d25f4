// How the program's path is written into the URL-scheme registration on Windows.
#pragma once

#include <string>
#include <string_view>

// The final path of the program file (verbatim form, "\\?\C:\..."), as it goes into the
// registry: without the "\\?\" prefix when the same location can be named without it (a drive
// letter, then only valid, normal file names, and fewer than 261 units in all), otherwise
// unchanged; then with every unpaired surrogate replaced by U+FFFD.
std::u16string registry_program_path(std::u16string_view final_path);
