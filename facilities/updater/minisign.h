// minisign public keys and signatures, and their check with libsodium.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "error.h"

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id;
    std::array<std::uint8_t, 32> key;
};

enum class MinisignAlgorithm {
    Legacy,  // "Ed": Ed25519 over the file's bytes
    Hashed,  // "ED": Ed25519 over the file's BLAKE2b-512 hash
};

struct MinisignSignature {
    MinisignAlgorithm algorithm;
    std::array<std::uint8_t, 8> key_id;
    std::array<std::uint8_t, 64> signature;
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature;
};

// The bytes of standard base64 text, padded, with nothing before or after; `what` names the
// text in the error.
[[nodiscard]] Result<std::string> decode_base64(std::string_view text, std::string_view what);

// Both take the standard base64 of the file's text, as the settings and the manifest carry it.
[[nodiscard]] Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text);
[[nodiscard]] Result<MinisignSignature> parse_minisign_signature(std::string_view base64_text);

// Feeds the file in pieces, so that a hashed signature is checked while the bytes arrive.
struct MinisignVerifier {
    MinisignPublicKey public_key;
    MinisignSignature signature;
    crypto_generichash_state hash_state;
};

[[nodiscard]] Result<MinisignVerifier> minisign_begin(const MinisignPublicKey& key,
                                                      const MinisignSignature& signature);
// Hashes the piece for "ED"; "Ed" signatures need the whole file at the end instead.
void minisign_update(MinisignVerifier& verifier, std::string_view piece);
// `whole` is the complete file; it is read only for "Ed" signatures.
[[nodiscard]] Result<void> minisign_finish(MinisignVerifier& verifier, std::string_view whole);

// The whole check in one call.
[[nodiscard]] Result<void> minisign_verify(std::string_view public_key_base64,
                                           std::string_view signature_base64,
                                           std::string_view file);
