// What a downloaded package is, told by its first bytes.
#pragma once

#include <string_view>

#include "error.h"

enum class PackageFormat { Zip, Nsis, Msi, AppImage };

// ZIP (PK\3\4, PK\5\6, PK\7\8, or PK00 before PK\3\4), NSIS ("MZ"), MSI (the compound-file
// signature), then an AppImage (ELF with "AI\2" at offset 8). Anything else is an error.
[[nodiscard]] Result<PackageFormat> recognise_package(std::string_view bytes);
