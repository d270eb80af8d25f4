// Any bytes as a received hand-off, against ICU's UTF-8 converter: the bytes before the first
// NUL, decoded by ICU with U+FFFD for each maximal ill-formed subpart and split at every "|",
// are the working directory and the arguments. Encoding the message gives that text and a NUL,
// and decodes to the same message.
#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "handoff_message.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "handoff_fuzz: %s\n", what.c_str());
    std::abort();
}

std::string icu_lossy(std::string_view bytes) {
    std::vector<UChar> utf16(bytes.size() + 1);
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &error);
    if (U_FAILURE(error)) finding("ICU could not convert the bytes");
    std::string utf8(static_cast<std::size_t>(length) * 3, '\0');
    int32_t written = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &written, utf16.data(), length,
                &error);
    if (U_FAILURE(error)) finding("ICU could not convert back");
    utf8.resize(static_cast<std::size_t>(written));
    return utf8;
}

std::vector<std::string> pieces_of(const std::string& text) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0;;) {
        std::size_t bar = text.find('|', at);
        pieces.push_back(text.substr(at, bar - at));
        if (bar == std::string::npos) return pieces;
        at = bar + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    HandoffMessage message = decode_handoff(bytes);
    std::string text = icu_lossy(bytes.substr(0, bytes.find('\0')));
    std::vector<std::string> pieces = pieces_of(text);
    std::vector<std::string> args(pieces.begin() + 1, pieces.end());
    if (message.cwd != pieces.front() || message.args != args)
        finding("the message is not the text ICU reads: " + text);
    auto encoded = encode_handoff(message.cwd, message.args);
    if (encoded != text + '\0') finding("the message encodes to other text");
    if (decode_handoff(encoded) != message) finding("the encoded message decodes to another");
    return 0;
}
