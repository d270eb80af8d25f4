// The states that read an authority: slashes, userinfo, host and port.
#include "code_points.h"
#include "host.h"
#include "parser_context.h"
#include "percent_encoding.h"
#include "schemes.h"

namespace url_detail {

namespace {

bool ends_authority(const Parser& p, int c) {
    // A backslash ends the authority only for special schemes.
    return c == kEof || c == '/' || c == '?' || c == '#' || (p.special && c == '\\');
}

// The userinfo read so far goes into the username and, after the first ':', the
// password; a later '@' makes the earlier one part of the userinfo.
void take_userinfo(Parser& p) {
    // On a second '@', the earlier '@' belongs to the userinfo, so it is put back as "%40" ahead
    // of the newly buffered text.
    if (p.at_sign_seen) p.buffer.insert(0, "%40");
    p.at_sign_seen = true;
    for (char ch : p.buffer) {
        // Only the first ':' separates username from password; later colons are encoded into the
        // password.
        if (ch == ':' && !p.password_token_seen) {
            p.password_token_seen = true;
            continue;
        }
        std::string& target = p.password_token_seen ? p.url.password : p.url.username;
        append_percent_encoded(target, ch, EncodeSet::userinfo);
    }
    p.buffer.clear();
}

Result<void> run_authority(Parser& p, int c) {
    if (c == '@') {
        take_userinfo(p);
    } else if (ends_authority(p, c)) {
        // An authority such as "user@" with nothing after the '@' has no host.
        if (p.at_sign_seen && p.buffer.empty()) return fail("missing host");
        // The pointer is rewound over the buffered text and the current character. For "host/",
        // the buffer is 4 bytes and pointer moves back 5, so the next step rereads 'h' in the host
        // state.
        p.pointer -= static_cast<std::ptrdiff_t>(p.buffer.size()) + 1;
        p.buffer.clear();
        p.state = State::host;
    } else {
        // The bytes up to the next stop byte are taken in one step instead of one per pass.
        p.buffer += p.take_run(p.special ? kSpecialAuthorityStops : kAuthorityStops);
    }
    return {};
}

Result<void> take_host(Parser& p) {
    Result<std::string> host =
        parse_host(p.buffer, p.special ? HostKind::domain : HostKind::opaque);
    if (!host) return std::unexpected(host.error());
    p.url.host = std::move(*host);
    p.buffer.clear();
    return {};
}

Result<void> run_host(Parser& p, int c) {
    // Inside brackets, a colon belongs to an IPv6 literal, as in "[::1]:80".
    if (c == ':' && !p.inside_brackets) {
        // For example ":80" with no host before the colon fails.
        if (p.buffer.empty()) return fail("missing host");
        p.state = State::port;
        return take_host(p);
    }
    if (ends_authority(p, c)) {
        --p.pointer;
        // Only non-special schemes may have an empty host, which is stored as present but empty.
        if (p.special && p.buffer.empty()) return fail("missing host");
        p.state = State::path_start;
        if (p.buffer.empty()) {
            p.url.host.emplace();
            return {};
        }
        return take_host(p);
    }
    if (c == '[') p.inside_brackets = true;
    if (c == ']') p.inside_brackets = false;
    // Brackets and colons are appended one at a time, because they change the bracket tracking and
    // the port test above.
    if (c == '[' || c == ']' || c == ':') {
        p.buffer += static_cast<char>(c);
    } else {
        p.buffer += p.take_run(p.special ? kSpecialHostStops : kHostStops);
    }
    return {};
}

Result<void> run_port(Parser& p, int c) {
    if (c != kEof && is_ascii_digit(static_cast<char>(c))) {
        p.buffer += static_cast<char>(c);
        return {};
    }
    // A non-digit inside the port, as in "80a", fails.
    if (!ends_authority(p, c)) return fail("invalid port");
    // An empty port, as in "host:", leaves the port unset.
    if (!p.buffer.empty()) {
        uint32_t port = 0;
        for (char digit : p.buffer) {
            port = port * 10 + static_cast<uint32_t>(digit - '0');
            // Checked after each digit, so "65536" fails on its last digit. The value never
            // exceeds 65535 before the multiply, so it cannot overflow.
            if (port > 65535) return fail("invalid port");
        }
        // A scheme's default port, such as 80 for http, is dropped instead of stored.
        if (default_port(p.url.scheme) == port) {
            p.url.port.reset();
        } else {
            p.url.port = static_cast<uint16_t>(port);
        }
        p.buffer.clear();
    }
    p.state = State::path_start;
    --p.pointer;
    return {};
}

}  // namespace

Result<void> run_authority_states(Parser& p, int c) {
    switch (p.state) {
        case State::special_relative_or_authority:
            // Only "//" makes this an authority; otherwise the relative state rereads c.
            if (c == '/' && p.remaining().starts_with('/')) {
                p.state = State::special_authority_ignore_slashes;
                ++p.pointer;
            } else {
                p.state = State::relative;
                --p.pointer;
            }
            return {};
        case State::path_or_authority:
            p.state = c == '/' ? State::authority : State::path;
            if (c != '/') --p.pointer;
            return {};
        case State::special_authority_slashes:
            // A special scheme with missing slashes, as in "http:host", still moves on to read an
            // authority.
            p.state = State::special_authority_ignore_slashes;
            if (c == '/' && p.remaining().starts_with('/')) {
                ++p.pointer;
            } else {
                --p.pointer;
            }
            return {};
        case State::special_authority_ignore_slashes:
            // Any run of '/' and '\' is skipped; the first other character is reread as the start
            // of the authority.
            if (c != '/' && c != '\\') {
                p.state = State::authority;
                --p.pointer;
            }
            return {};
        case State::authority:
            return run_authority(p, c);
        case State::host:
            return run_host(p, c);
        case State::port:
            return run_port(p, c);
        default:
            return {};
    }
}

}  // namespace url_detail
