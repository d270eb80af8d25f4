// Any bytes as a received hand-off: decoding never crashes, every piece is well-formed UTF-8
// without "|" or NUL, and encoding what was decoded and decoding again gives the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "handoff_message.h"
#include "utf8_text.h"

namespace {

void check_piece(std::string_view piece) {
    if (!is_valid_utf8(piece)) std::abort();
    if (piece.find_first_of(std::string_view("|\0", 2)) != std::string_view::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    HandoffMessage message = decode_handoff(bytes);
    check_piece(message.cwd);
    for (const auto& arg : message.args) check_piece(arg);

    auto encoded = encode_handoff(message.cwd, message.args);
    if (encoded != utf8_lossy(bytes.substr(0, bytes.find('\0'))) + '\0') std::abort();
    if (decode_handoff(encoded) != message) std::abort();
    return 0;
}
