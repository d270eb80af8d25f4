/*
 * Names the package format from its leading bytes alone, testing the ZIP starts, then "MZ", the
 * compound-file signature and the ELF-with-AppImage check in that order; the first match wins.
 */
#include "package_format.h"

#include <array>

using namespace std::string_view_literals;

Result<PackageFormat> recognise_package(std::string_view bytes) {
    constexpr std::array ZIP_STARTS = {"PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv,
                                       "PK00PK\x03\x04"sv};
    for (auto start : ZIP_STARTS) {
        if (bytes.starts_with(start)) return PackageFormat::Zip;
    }
    if (bytes.starts_with("MZ"sv)) return PackageFormat::Nsis;
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return PackageFormat::Msi;
    // The size check makes sure bytes 8 to 10 exist before substr reads them, since substr past
    // the end would throw.
    if (bytes.starts_with("\x7F"
                          "ELF"sv) &&
        bytes.size() >= 11 && bytes.substr(8, 3) == "AI\x02"sv) {
        return PackageFormat::AppImage;
    }
    return fail("invalid package format");
}
