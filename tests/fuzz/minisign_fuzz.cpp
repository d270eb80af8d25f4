// minisign verification on arbitrary keys, signatures and packages. The input is the base64 of a
// public-key file, a line break, the base64 of a signature file, a line break, then the package.
// Whenever the three verify, one byte of each thing the signature covers is changed (the package,
// the key, the signature, the trusted comment, the global signature; which byte and to what is
// drawn from the input) and each change alone must fail to verify, while the unchanged input
// still verifies. The files are taken apart here, independently of the verifier; their base64
// is read with the updater's own decoder, which is held to libsodium's encoder: a text it reads
// is what the encoder writes for those bytes, and it reads back whatever the encoder writes.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minisign.h"

namespace {

struct Input {
    std::string key;        // base64 of the public-key file
    std::string signature;  // base64 of the signature file
    std::string package;
};

[[noreturn]] void finding(std::string_view what) {
    std::fprintf(stderr, "minisign_fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

std::optional<Input> split_input(std::string_view data) {
    std::size_t first = data.find('\n');
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t second = data.find('\n', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    return Input{std::string(data.substr(0, first)),
                 std::string(data.substr(first + 1, second - first - 1)),
                 std::string(data.substr(second + 1))};
}

std::optional<std::string> from_base64(std::string_view text) {
    auto bytes = decode_base64(text, "a line");
    return bytes ? std::optional<std::string>(*bytes) : std::nullopt;
}

std::string to_base64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}

void check_base64_reading(std::string_view text, std::string_view bytes) {
    if (auto read = from_base64(text); read && to_base64(*read) != text)
        finding("read as base64 a text the encoder does not write: " + std::string(text));
    if (from_base64(to_base64(bytes)) != bytes) finding("did not read back the encoder's text");
}

// A file's lines without their "\n"; a "\r" before it stays part of the line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Draws the changes: a position below `size` and a non-zero XOR mask, from the input's hash.
struct Draw {
    std::uint64_t state;
    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    void change_one_byte(std::string& bytes, std::size_t from = 0) {
        std::size_t at = from + next() % (bytes.size() - from);
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + next() % 255));
    }
};

// One byte of the bytes that the base64 line `line` of `file` carries.
std::string with_changed_line_bytes(const std::string& file, std::size_t line, Draw& draw) {
    auto lines = lines_of(file);
    std::string& text = lines[line];
    bool cr = text.ends_with('\r');
    auto bytes = from_base64(cr ? text.substr(0, text.size() - 1) : text);
    if (!bytes || bytes->empty()) finding("accepted a file line that is not base64: " + text);
    draw.change_one_byte(*bytes);
    text = to_base64(*bytes) + (cr ? "\r" : "");
    return joined(lines);
}

std::string with_changed_comment(const std::string& file, Draw& draw) {
    auto lines = lines_of(file);
    std::string& comment = lines[2];
    const std::size_t prefix = std::string_view("trusted comment: ").size();
    std::size_t end = comment.ends_with('\r') ? comment.size() - 1 : comment.size();
    if (end <= prefix) return {};
    std::string text = comment.substr(0, end);
    draw.change_one_byte(text, prefix);
    comment = text + comment.substr(end);
    return joined(lines);
}

void expect_refused(const std::string& key, const std::string& signature, std::string_view package,
                    std::string_view what) {
    if (minisign_verify(key, signature, package)) {
        finding(std::string("a changed byte of the ") + std::string(what) + " still verifies");
    }
}

void check_every_part_covered(const Input& in, Draw& draw) {
    auto key_file = from_base64(in.key);
    auto sig_file = from_base64(in.signature);
    if (!key_file || lines_of(*key_file).size() != 2) finding("accepted a key of another form");
    if (!sig_file || lines_of(*sig_file).size() != 4)
        finding("accepted a signature of another form");
    if (!in.package.empty()) {
        std::string package = in.package;
        draw.change_one_byte(package);
        expect_refused(in.key, in.signature, package, "package");
    }
    expect_refused(to_base64(with_changed_line_bytes(*key_file, 1, draw)), in.signature, in.package,
                   "key");
    expect_refused(in.key, to_base64(with_changed_line_bytes(*sig_file, 1, draw)), in.package,
                   "signature");
    expect_refused(in.key, to_base64(with_changed_line_bytes(*sig_file, 3, draw)), in.package,
                   "global signature");
    if (std::string changed = with_changed_comment(*sig_file, draw); !changed.empty())
        expect_refused(in.key, to_base64(changed), in.package, "trusted comment");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse_minisign_public_key(text);
    (void)parse_minisign_signature(text);
    auto in = split_input(text);
    if (!in) return 0;
    check_base64_reading(in->key, in->package);
    check_base64_reading(in->signature, in->key);
    if (!minisign_verify(in->key, in->signature, in->package)) return 0;
    unsigned char hash[crypto_generichash_BYTES_MIN];
    crypto_generichash(hash, sizeof hash, data, size, nullptr, 0);
    Draw draw{0};
    for (int i = 0; i < 8; ++i) draw.state = draw.state << 8 | hash[i];
    check_every_part_covered(*in, draw);
    if (!minisign_verify(in->key, in->signature, in->package))
        finding("the unchanged input no longer verifies");
    return 0;
}
