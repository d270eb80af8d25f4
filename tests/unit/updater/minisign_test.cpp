/*
 * Checks minisign verification against keys and signatures made once per suite by the minisign
 * command-line program, which must be runnable. Signatures and keys reach the parser as base64 of
 * the whole file, as the manifest carries them. Tests cover the hashed and the legacy algorithm,
 * both in one call and fed in chunks. They check that a tampered package, a changed trusted
 * comment, another key or malformed text is refused with a matching message. They also check that
 * UPDATE_PUBLIC_KEY parses.
 */
#include "minisign.h"

#include <gtest/gtest.h>

#include "settings.h"
#include "test_support.h"

namespace {

std::string base64(std::string_view bytes) {
    // The encoded length from libsodium counts a terminating NUL, so the buffer includes it and
    // the NUL is popped afterwards.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}

std::string replace_line(std::string text, std::size_t index, const std::string& line) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    std::size_t end = text.find('\n', start);
    return text.replace(start, end - start, line);
}

// Returns line index without its newline, counted the same way as in replace_line.
std::string line_of(const std::string& text, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

// Keys and signatures made by the real minisign program, once for the suite.
struct MinisignVectors : testing::Test {
    // Allocated in SetUpTestSuite and deleted in TearDownTestSuite, so the generated files last
    // for the whole suite.
    static inline ScratchDir* dir = nullptr;
    static inline std::string package;
    static inline std::string key_a, key_b;            // public-key files
    static inline std::string hashed_sig, legacy_sig;  // signature files by key A

    static void SetUpTestSuite() {
        dir = new ScratchDir;
        auto d = shell_quote(dir->path.string());
        package = std::string("package bytes \x00\xFF", 16) + std::string(100000, 'p');
        // The package's explicit length of 16 keeps the embedded NUL byte, so verification must
        // handle binary content.
        write_file(dir->path / "pkg", package);
        // Makes two password-less key pairs and signs pkg with key A twice. pkg.ED uses the
        // default algorithm and pkg.Ed uses -l, both with the trusted comment corvel 0.6.0.
        ASSERT_TRUE(
            run_command("cd " + d +
                        " && minisign -G -W -p a.pub -s a.key >/dev/null && "
                        "minisign -G -W -p b.pub -s b.key >/dev/null && "
                        "minisign -S -s a.key -m pkg -x pkg.ED -t 'corvel 0.6.0' >/dev/null && "
                        "minisign -S -l -s a.key -m pkg -x pkg.Ed -t 'corvel 0.6.0' >/dev/null"));
        key_a = read_file(dir->path / "a.pub");
        key_b = read_file(dir->path / "b.pub");
        hashed_sig = read_file(dir->path / "pkg.ED");
        legacy_sig = read_file(dir->path / "pkg.Ed");
    }
    static void TearDownTestSuite() { delete dir; }
};

TEST_F(MinisignVectors, VerifiesBothAlgorithms) {
    ASSERT_NE(base64(hashed_sig).size(), 0u);
    EXPECT_EQ(parse_minisign_signature(base64(hashed_sig))->algorithm, MinisignAlgorithm::Hashed);
    EXPECT_EQ(parse_minisign_signature(base64(legacy_sig))->algorithm, MinisignAlgorithm::Legacy);
    for (const auto& sig : {hashed_sig, legacy_sig}) {
        auto ok = minisign_verify(base64(key_a), base64(sig), package);
        EXPECT_TRUE(ok) << ok.error().message;
    }
    // The trusted comment is returned without its "trusted comment: " prefix.
    EXPECT_EQ(parse_minisign_signature(base64(hashed_sig))->trusted_comment, "corvel 0.6.0");
}

TEST_F(MinisignVectors, VerifiesInPiecesAsTheDownloadArrives) {
    for (const auto& sig : {hashed_sig, legacy_sig}) {
        auto verifier = minisign_begin(*parse_minisign_public_key(base64(key_a)),
                                       *parse_minisign_signature(base64(sig)));
        ASSERT_TRUE(verifier);
        // 4093-byte chunks don't divide the 100016-byte package, so the last chunk is short.
        for (std::size_t at = 0; at < package.size(); at += 4093) {
            minisign_update(*verifier, std::string_view(package).substr(at, 4093));
        }
        EXPECT_TRUE(minisign_finish(*verifier, package));
    }
}

TEST_F(MinisignVectors, RejectsTamperingAndOtherKeys) {
    std::string tampered = package;
    // Flips the lowest bit of one filler byte.
    tampered[20] ^= 1;
    std::string comment_changed = replace_line(hashed_sig, 2, "trusted comment: corvel 9.9.9");
    // Adding a single trailing space to the comment must already break verification.
    std::string legacy_comment_changed =
        replace_line(legacy_sig, 2, "trusted comment: corvel 0.6.0 ");
    // Key A's id with key B's Ed25519 key: ids match, the signature must still fail.
    std::string a_bytes = line_of(key_a, 1);
    std::string b_bytes = line_of(key_b, 1);
    std::string a_raw(42, '\0'), b_raw(42, '\0');
    sodium_base642bin(reinterpret_cast<unsigned char*>(a_raw.data()), 42, a_bytes.data(),
                      a_bytes.size(), nullptr, nullptr, nullptr, sodium_base64_VARIANT_ORIGINAL);
    sodium_base642bin(reinterpret_cast<unsigned char*>(b_raw.data()), 42, b_bytes.data(),
                      b_bytes.size(), nullptr, nullptr, nullptr, sodium_base64_VARIANT_ORIGINAL);
    std::string mixed_key = replace_line(key_a, 1, base64(a_raw.substr(0, 10) + b_raw.substr(10)));
    struct Case {
        const char* name;
        std::string key, sig, file;
        const char* error_part;
    };
    // error_part tells the refusal reasons apart: a bad signature, a changed comment, or a key
    // that doesn't match.
    const std::vector<Case> cases = {
        {"tampered package, ED", key_a, hashed_sig, tampered, "does not verify"},
        {"tampered package, Ed", key_a, legacy_sig, tampered, "does not verify"},
        {"truncated package", key_a, hashed_sig, package.substr(0, package.size() - 1),
         "does not verify"},
        {"tampered trusted comment, ED", key_a, comment_changed, package, "trusted comment"},
        {"tampered trusted comment, Ed", key_a, legacy_comment_changed, package, "trusted comment"},
        {"another key", key_b, hashed_sig, package, "another key"},
        {"same key id, other key", mixed_key, hashed_sig, package, "does not verify"},
    };
    for (const auto& c : cases) {
        auto r = minisign_verify(base64(c.key), base64(c.sig), c.file);
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.error().message.find(c.error_part), std::string::npos)
            << c.name << ": " << r.error().message;
    }
}

TEST_F(MinisignVectors, RejectsMalformedText) {
    std::string sig_line = line_of(hashed_sig, 1);
    std::string global_line = line_of(hashed_sig, 3);
    // Each value is what the manifest would carry: the base64 of a signature file.
    const std::vector<std::pair<const char*, std::string>> bad_signatures = {
        {"not base64", "@@@@"},
        {"base64 with a stray character", base64(hashed_sig) + "A"},
        {"base64 with a space", " " + base64(hashed_sig)},
        {"three lines",
         base64(hashed_sig.substr(0, hashed_sig.rfind('\n', hashed_sig.size() - 2) + 1))},
        {"truncated signature line",
         base64(replace_line(hashed_sig, 1, sig_line.substr(0, sig_line.size() - 4)))},
        {"bad base64 in signature line",
         base64(replace_line(hashed_sig, 1, "!" + sig_line.substr(1)))},
        {"a byte above 0x7F in the signature line",
         base64(
             replace_line(hashed_sig, 1, sig_line.substr(0, 10) + "\xFF" + sig_line.substr(11)))},
        {"truncated global signature",
         base64(replace_line(hashed_sig, 3, global_line.substr(0, 40)))},
        {"unknown algorithm", base64(replace_line(hashed_sig, 1, "RX" + sig_line.substr(2)))},
        {"no trusted comment prefix", base64(replace_line(hashed_sig, 2, "corvel 0.6.0"))},
        {"empty", ""},
    };
    for (const auto& [name, sig] : bad_signatures)
        EXPECT_FALSE(parse_minisign_signature(sig)) << name;
    std::string key_line = line_of(key_a, 1);
    // Keys that must fail: invalid base64, a truncated key line, the key line alone, an extra
    // line, and a byte above 0x7F.
    for (const auto& key :
         {std::string("!!"), base64(replace_line(key_a, 1, key_line.substr(0, 20))),
          base64(line_of(key_a, 1)), base64(key_a + "extra\n"),
          base64(replace_line(key_a, 1, key_line.substr(0, 10) + "\x80" + key_line.substr(11)))}) {
        EXPECT_FALSE(parse_minisign_public_key(key)) << key;
    }
}

TEST_F(MinisignVectors, AcceptsCrLfLineEndings) {
    std::string crlf;
    // Every newline becomes CR LF.
    for (char c : hashed_sig) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(minisign_verify(base64(key_a), base64(crlf), package));
}

TEST(MinisignKey, TheShippedKeyParses) {
    // UPDATE_PUBLIC_KEY from settings.h is already base64 text, so it is passed as it stands.
    auto key = parse_minisign_public_key(UPDATE_PUBLIC_KEY);
    EXPECT_TRUE(key) << key.error().message;
}

}  // namespace
