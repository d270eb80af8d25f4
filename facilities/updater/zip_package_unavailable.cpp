#include "zip_package.h"

// Builds without libzip (the mingw cross build) cannot unpack ZIP packages.
Result<void> extract_stored_zip(std::string_view, const std::filesystem::path&) {
    return fail("ZIP packages are not supported by this build");
}
