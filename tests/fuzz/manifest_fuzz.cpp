// The update manifest reader on arbitrary server responses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto manifest = parse_update_manifest(text);
    if (manifest) (void)semver_text(manifest->version);
    return 0;
}
