// The minisign key and signature parsers on arbitrary base64 texts; the first half of the input
// is taken as the key, the rest as the signature.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view key = text.substr(0, size / 2);
    std::string_view signature = text.substr(size / 2);
    (void)parse_minisign_signature(text);
    (void)minisign_verify(key, signature, "package");
    return 0;
}
