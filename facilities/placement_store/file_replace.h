// Replacing a whole file so that a reader finds the old text or the new, never a part.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.h"

// Writes the text to a new file in the target's folder, flushes it to the disk and renames it
// over the target (Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH; Linux: fsync, rename, fsync of the folder). The folder must exist.
// On failure the target is as it was and the new file is removed. The new file is named
// ".<name>.XXXXXX" (six letters or digits); its writer holds it (Linux: a lock until the rename;
// Windows: open without sharing while it writes), and a successful replacement removes the new
// files of this target that killed writers left behind: unheld regular files of that name (on
// Linux also only the user's own).
Result<> replace_file(const std::filesystem::path& target, std::string_view text);
