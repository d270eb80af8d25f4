/*
 * Decodes a whole Brotli stream into one growing buffer. Each decoder call is given 16 KiB of
 * fresh output space, and the calls go on until the decoder reports the end of the stream.
 */
#include "brotli_decode.h"

#include <brotli/decode.h>

#include <memory>

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

constexpr std::size_t CHUNK = 16 * 1024;

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) return std::nullopt;
    std::vector<std::uint8_t> out;
    const std::uint8_t* next_in = stream.data();
    std::size_t available_in = stream.size();
    for (;;) {
        const std::size_t used = out.size();
        // Grows the buffer by a chunk, then trims it back to what was written. If the decoder
        // leaves 15384 of the 16384 bytes unused, 1000 bytes are kept.
        out.resize(used + CHUNK);
        std::uint8_t* next_out = out.data() + used;
        std::size_t available_out = CHUNK;
        const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        out.resize(used + CHUNK - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            if (available_in != 0) return std::nullopt;
            return out;
        }
        // All input is handed over at once, so a request for more input means the stream is
        // truncated and is treated like an error.
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
    }
}
