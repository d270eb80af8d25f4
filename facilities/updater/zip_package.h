// ZIP packages: entries stored without compression, extracted under one folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.h"

// Relative names of forward-slash components only: no leading "/", no drive letter, no ".."
// component, no backslash, nothing empty.
bool is_safe_entry_name(std::string_view name);

// Checks every entry (name, stored, not encrypted) before anything is written, then writes each
// entry under `folder`. Fails on the first unsafe, compressed or encrypted entry.
[[nodiscard]] Result<void> extract_stored_zip(std::string_view archive,
                                              const std::filesystem::path& folder);
