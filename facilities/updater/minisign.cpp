/*
 * Checks minisign signatures with libsodium. A public key and a signature each arrive as base64 of
 * a minisign text file. Parsing decodes that outer layer, splits it into lines and decodes the
 * fixed-size binary lines into key id, key and signature bytes. Verification takes three calls.
 * minisign_begin checks the key id and starts a BLAKE2b hash, and minisign_update feeds content
 * pieces for the hashed ("ED") form. minisign_finish checks the Ed25519 signature over the hash or
 * the whole content, then the global signature over the trusted comment. minisign_verify runs
 * these steps for content held in one piece.
 */
#include "minisign.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
// The standard base64 alphabet plus "=", used to reject every other byte before libsodium sees the
// text.
constexpr std::string_view BASE64_CHARACTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// Lines split on "\n", each with a trailing "\r" removed.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // A final line without "\n" is kept, while a trailing "\n" adds no empty line: "a\nb\n"
        // gives two lines and "a\n\nb" gives three.
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    return lines;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view from) {
    // Copies exactly N bytes. Callers pass views at least that long, which the length check in
    // decode_fixed ensures.
    std::memcpy(out.data(), from.data(), N);
}

Result<std::string> decode_fixed(std::string_view line, std::size_t size, std::string_view what) {
    auto bytes = decode_base64(line, what);
    if (!bytes) return bytes;
    if (bytes->size() != size) return fail(std::string(what) + " has the wrong length");
    return bytes;
}

Result<void> check_global_signature(const MinisignPublicKey& key, const MinisignSignature& sig) {
    std::string signed_text(reinterpret_cast<const char*>(sig.signature.data()),
                            sig.signature.size());
    // The global signature covers the 64 signature bytes followed by the trusted comment without
    // its prefix, so any change to the comment makes it fail.
    signed_text += sig.trusted_comment;
    if (crypto_sign_verify_detached(sig.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(signed_text.data()),
                                    signed_text.size(), key.key.data()) != 0) {
        return fail("the trusted comment's signature does not verify");
    }
    return {};
}

}  // namespace

Result<std::string> decode_base64(std::string_view text, std::string_view what) {
    // libsodium 1.0.18 reads every byte above 0x7F as "/": the alphabet is checked here.
    if (text.find_first_not_of(BASE64_CHARACTERS) != std::string_view::npos) {
        return fail(std::string(what) + " is not valid base64");
    }
    // Every 4 characters decode to at most 3 bytes, and the extra 3 leave room for a final group.
    // For example, a 56-character key line gets a 45-byte buffer for its 42 bytes.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return fail(std::string(what) + " is not valid base64");
    }
    out.resize(length);
    return out;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text) {
    auto text = decode_base64(base64_text, "the public key");
    if (!text) return std::unexpected(text.error());
    auto lines = split_lines(*text);
    // Exactly two lines: the untrusted comment, then the key line.
    if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) {
        return fail("the public key is not a minisign public-key file");
    }
    auto bytes = decode_fixed(lines[1], 42, "the public key line");
    if (!bytes) return std::unexpected(bytes.error());
    // The 42 bytes are 2 algorithm bytes, 8 key id bytes and 32 key bytes.
    if (bytes->substr(0, 2) != "Ed") return fail("the public key is not an Ed25519 key");
    MinisignPublicKey key;
    copy_bytes(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_bytes(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view base64_text) {
    auto text = decode_base64(base64_text, "the signature");
    if (!text) return std::unexpected(text.error());
    auto lines = split_lines(*text);
    if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) ||
        !lines[2].starts_with(TRUSTED_PREFIX)) {
        return fail("the signature is not a minisign signature file");
    }
    // A signature line holds 74 bytes (2 algorithm, 8 key id, 64 signature), and the global
    // signature line holds 64.
    auto sig_bytes = decode_fixed(lines[1], 74, "the signature line");
    if (!sig_bytes) return std::unexpected(sig_bytes.error());
    auto global = decode_fixed(lines[3], 64, "the global signature line");
    if (!global) return std::unexpected(global.error());
    std::string_view algorithm = std::string_view(*sig_bytes).substr(0, 2);
    if (algorithm != "Ed" && algorithm != "ED") return fail("unknown signature algorithm");
    MinisignSignature sig;
    // "ED" means the content is signed through its BLAKE2b-512 hash; "Ed" means the content itself
    // is signed.
    sig.algorithm = algorithm == "ED" ? MinisignAlgorithm::Hashed : MinisignAlgorithm::Legacy;
    copy_bytes(sig.key_id, std::string_view(*sig_bytes).substr(2, 8));
    copy_bytes(sig.signature, std::string_view(*sig_bytes).substr(10, 64));
    sig.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
    copy_bytes(sig.global_signature, *global);
    return sig;
}

Result<MinisignVerifier> minisign_begin(const MinisignPublicKey& key,
                                        const MinisignSignature& signature) {
    if (sodium_init() < 0) return fail("libsodium cannot be initialised");
    if (key.key_id != signature.key_id) return fail("the signature was made with another key");
    MinisignVerifier verifier{key, signature, {}};
    // The hash state is started even for the legacy form, where no update touches it.
    crypto_generichash_init(&verifier.hash_state, nullptr, 0, crypto_generichash_BYTES_MAX);
    return verifier;
}

void minisign_update(MinisignVerifier& verifier, std::string_view piece) {
    // Legacy signatures need the whole content at finish, so pieces are not hashed.
    if (verifier.signature.algorithm != MinisignAlgorithm::Hashed) return;
    crypto_generichash_update(&verifier.hash_state,
                              reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
}

Result<void> minisign_finish(MinisignVerifier& verifier, std::string_view whole) {
    const auto& sig = verifier.signature;
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    std::string_view message = whole;
    // For the hashed form `whole` is ignored, and the 64-byte hash is the signed message.
    if (sig.algorithm == MinisignAlgorithm::Hashed) {
        crypto_generichash_final(&verifier.hash_state, hash.data(), hash.size());
        message = std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size());
    }
    if (crypto_sign_verify_detached(sig.signature.data(),
                                    reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size(), verifier.public_key.key.data()) != 0) {
        return fail("the package's signature does not verify");
    }
    // Runs only after the content's signature has verified.
    return check_global_signature(verifier.public_key, sig);
}

Result<void> minisign_verify(std::string_view public_key_base64, std::string_view signature_base64,
                             std::string_view file) {
    auto key = parse_minisign_public_key(public_key_base64);
    if (!key) return std::unexpected(key.error());
    auto sig = parse_minisign_signature(signature_base64);
    if (!sig) return std::unexpected(sig.error());
    auto verifier = minisign_begin(*key, *sig);
    if (!verifier) return std::unexpected(verifier.error());
    // One update with the whole file, plus the same file at finish, covers both forms.
    minisign_update(*verifier, file);
    return minisign_finish(*verifier, file);
}
