// Replacing a whole file so that a reader finds the old text or the new, never a part.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.h"

// Writes the text to a new file in the target's folder, flushes it to the disk and renames it
// over the target (Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH; Linux: fsync, rename, fsync of the folder). The folder must exist.
// On failure the target is as it was and the new file is removed. On Linux the writer holds a
// lock on its new file until the rename, and a successful replacement removes the new files of
// this target that killed writers left behind (".<name>.XXXXXX", unlocked, regular, ours).
Result<> replace_file(const std::filesystem::path& target, std::string_view text);
