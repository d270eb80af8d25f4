// The temporary folder that receives the installer, and the installer's file name.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "error.h"

// A path from UTF-8 text, on every platform.
std::filesystem::path utf8_path(std::string_view text);

// Six characters from A-Z, a-z and 0-9, drawn from the system's secure random source.
std::string random_folder_suffix();

using SuffixSource = std::function<std::string()>;

// "<temp_root>/<product>-<version>-updater-<suffix>", created exclusively; a new suffix is
// drawn while the name is taken.
[[nodiscard]] Result<std::filesystem::path> create_update_folder(
    const std::filesystem::path& temp_root, std::string_view product, std::string_view version,
    const SuffixSource& draw_suffix);

// Writes a new file (never an existing one) with the given bytes.
[[nodiscard]] Result<void> write_new_file(const std::filesystem::path& path,
                                          std::string_view bytes);
