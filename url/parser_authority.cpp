// The states that read an authority: slashes, userinfo, host and port.
#include "code_points.h"
#include "host.h"
#include "parser_context.h"
#include "percent_encoding.h"
#include "schemes.h"

namespace url_detail {

static bool ends_authority(const Parser& p, int c) {
    return c == kEof || c == '/' || c == '?' || c == '#' || (p.special && c == '\\');
}

// The userinfo read so far goes into the username and, after the first ':', the
// password; a later '@' makes the earlier one part of the userinfo.
static void take_userinfo(Parser& p) {
    // A second '@' means the earlier one belonged to the userinfo. In "a@b@h" the first '@' writes
    // username "a", and the second prepends "%40" to "b", giving "a%40b".
    if (p.at_sign_seen) p.buffer.insert(0, "%40");
    p.at_sign_seen = true;
    for (char ch : p.buffer) {
        // password_token_seen outlives this call, so once a ':' has appeared, every later userinfo
        // byte goes to the password.
        if (ch == ':' && !p.password_token_seen) {
            p.password_token_seen = true;
            continue;
        }
        std::string& target = p.password_token_seen ? p.url.password : p.url.username;
        append_percent_encoded(target, ch, EncodeSet::userinfo);
    }
    p.buffer.clear();
}

// Most authorities hold no userinfo; they go to the host state at once rather than being
// read twice.
static bool has_no_userinfo(const Parser& p) {
    // Applies only at the start of the authority and looks at the first stop byte for an '@'.
    // "host/p" has none and goes to the host state; "u@h" has one and does not.
    if (p.at_sign_seen || !p.buffer.empty()) return false;
    size_t length = p.run_length(p.special ? kSpecialAuthorityStops : kAuthorityStops);
    return !p.rest().substr(length).starts_with('@');
}

bool run_authority(Parser& p, int c) {
    if (has_no_userinfo(p)) {
        p.state = State::host;
        --p.pointer;
        return true;
    }
    if (c == '@') {
        take_userinfo(p);
    } else if (ends_authority(p, c)) {
        // "u@/" has userinfo but no host.
        if (p.at_sign_seen && p.buffer.empty()) return p.fail("missing host");
        // Rewinds over the buffered bytes and the terminator so the host state re-reads them. For
        // "u@h/", at the '/' with buffer "h", the pointer moves from 3 to 1 and the driver brings
        // it to 'h'.
        p.pointer -= static_cast<std::ptrdiff_t>(p.buffer.size()) + 1;
        p.buffer.clear();
        p.state = State::host;
    } else {
        p.buffer += p.take_run(p.special ? kSpecialAuthorityStops : kAuthorityStops);
    }
    return true;
}

static bool take_host(Parser& p) {
    Result<std::string> host =
        parse_host(p.buffer, p.special ? HostKind::domain : HostKind::opaque);
    if (!host) return p.fail(host.error().message);
    p.url.host = std::move(*host);
    p.buffer.clear();
    return true;
}

bool run_host(Parser& p, int c) {
    // Colons inside brackets belong to an IPv6 address and do not start a port.
    if (c == ':' && !p.inside_brackets) {
        if (p.buffer.empty()) return p.fail("missing host");
        p.state = State::port;
        return take_host(p);
    }
    if (ends_authority(p, c)) {
        --p.pointer;
        if (p.special && p.buffer.empty()) return p.fail("missing host");
        p.state = State::path_start;
        if (p.buffer.empty()) {
            p.url.host.emplace();
            return true;
        }
        return take_host(p);
    }
    if (c == '[') p.inside_brackets = true;
    if (c == ']') p.inside_brackets = false;
    // These three are stop bytes, so they are appended one at a time; other bytes arrive in runs.
    if (c == '[' || c == ']' || c == ':') {
        p.buffer += static_cast<char>(c);
    } else {
        p.buffer += p.take_run(p.special ? kSpecialHostStops : kHostStops);
    }
    return true;
}

bool run_port(Parser& p, int c) {
    if (c != kEof && is_ascii_digit(static_cast<char>(c))) {
        p.buffer += static_cast<char>(c);
        return true;
    }
    if (!ends_authority(p, c)) return p.fail("invalid port");
    if (!p.buffer.empty()) {
        uint32_t port = 0;
        for (char digit : p.buffer) {
            port = port * 10 + static_cast<uint32_t>(digit - '0');
            // The limit is checked after every digit, so the value never wraps. Leading zeros are
            // fine: "0080" is 80.
            if (port > 65535) return p.fail("invalid port");
        }
        if (default_port(p.url.scheme) == port) {
            p.url.port.reset();
        } else {
            p.url.port = static_cast<uint16_t>(port);
        }
        p.buffer.clear();
    }
    p.state = State::path_start;
    --p.pointer;
    return true;
}

bool run_special_relative_or_authority(Parser& p, int c) {
    // "//" goes on to the slash-skipping state. Anything else is a relative reference, re-read
    // from this code point.
    if (c == '/' && p.remaining().starts_with('/')) {
        p.state = State::special_authority_ignore_slashes;
        ++p.pointer;
    } else {
        p.state = State::relative;
        --p.pointer;
    }
    return true;
}

bool run_path_or_authority(Parser& p, int c) {
    p.state = c == '/' ? State::authority : State::path;
    if (c != '/') --p.pointer;
    return true;
}

bool run_special_authority_slashes(Parser& p, int c) {
    p.state = State::special_authority_ignore_slashes;
    // Lenient: two slashes, one slash or none still reach the authority, so "http:h" reads host
    // "h".
    if (c == '/' && p.remaining().starts_with('/')) {
        ++p.pointer;
    } else {
        --p.pointer;
    }
    return true;
}

bool run_special_authority_ignore_slashes(Parser& p, int c) {
    // Swallows any number of slashes and backslashes before the authority.
    if (c != '/' && c != '\\') {
        p.state = State::authority;
        --p.pointer;
    }
    return true;
}

}  // namespace url_detail
