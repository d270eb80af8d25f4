// The driver of the basic URL parser and its first states: the scheme and the choice
// between an absolute and a relative reference.
#include <optional>

#include "code_points.h"
#include "parser_common.h"
#include "parser_context.h"
#include "schemes.h"

namespace url_detail {

// Keeps the special and file flags in step with the scheme. The states read those flags, so every
// scheme change goes through here.
void Parser::set_scheme(std::string scheme) {
    url.scheme = std::move(scheme);
    special = is_special_scheme(url.scheme);
    file = url.scheme == "file";
}

// Counts bytes from the current code point up to the first byte in the set or the end of input.
// For "ab/c" with the path stops it returns 2.
size_t Parser::run_length(const StopSet& set) const {
    std::string_view run = rest();
    size_t n = 0;
    while (n < run.size() && !set.stops[static_cast<unsigned char>(run[n])]) ++n;
    return n;
}

std::string_view Parser::take_run(const StopSet& set) {
    size_t n = run_length(set);
    std::string_view run = rest().substr(0, n);
    // Lands on the last byte of the run, so the driver's increment reaches the stop byte next.
    // Every caller gets here on a code point outside the set, so n is at least 1 and the pointer
    // never moves back.
    pointer += static_cast<std::ptrdiff_t>(n) - 1;
    return run;
}

// Lets a state end with `return p.fail(...)`; run_parser then returns the stored error.
bool Parser::fail(std::string reason) {
    error.message = std::move(reason);
    return false;
}

void Parser::start_query() {
    // Makes an empty but present query, so a "?" with nothing after it still shows in the result.
    url.query.emplace();
    state = State::query;
}

void Parser::start_fragment() {
    url.fragment.emplace();
    state = State::fragment;
}

namespace {

bool is_c0_or_space(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

bool has_edge_space(std::string_view input) {
    return !input.empty() && (is_c0_or_space(input.front()) || is_c0_or_space(input.back()));
}

// Bit 0: a tab or newline; bit 1: a non-ASCII byte. Without an early exit the compiler can
// check many bytes at once.
unsigned scan_bytes(std::string_view input) {
    unsigned found = 0;
    for (char ch : input) {
        auto c = static_cast<unsigned char>(ch);
        // c >> 7 is 1 only for bytes 0x80 and up, so that term sets bit 1. For "a\t\xC3" the
        // result is 3.
        found |= (c == '\t') | (c == '\n') | (c == '\r') | ((c >> 7) << 1);
    }
    return found;
}

// Leading and trailing C0 controls and spaces go, and so do all tabs and newlines;
// invalid UTF-8 becomes U+FFFD. None when the input needs none of it.
std::optional<std::string> preprocess(std::string_view input) {
    unsigned found = scan_bytes(input);
    // With nothing to strip, the caller keeps the original view and no copy is made unless UTF-8
    // must be repaired.
    if (!has_edge_space(input) && (found & 1) == 0) {
        if ((found & 2) == 0 || is_valid_utf8(input)) return std::nullopt;
        return repair_utf8(input);
    }
    while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
    std::string cleaned;
    cleaned.reserve(input.size());
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    }
    // Without non-ASCII bytes there is nothing to repair.
    if ((found & 2) == 0) return cleaned;
    return repair_utf8(cleaned);
}

bool is_scheme_code_point(int c) {
    return c != kEof &&
           (is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' || c == '-' || c == '.');
}

bool run_scheme(Parser& p, int c) {
    if (is_scheme_code_point(c)) {
        // Consumes the whole run of scheme code points in one state step, lower-cased, starting
        // with c itself.
        for (; is_scheme_code_point(p.c()); ++p.pointer)
            p.buffer += ascii_lower(static_cast<char>(p.c()));
        // Steps back onto the last scheme code point so the driver's increment reaches the byte
        // after it.
        --p.pointer;
        return true;
    }
    // Letters not followed by ':', as in "ab/c", mean there is no scheme. The buffer is dropped
    // and parsing restarts at index 0 once the driver increments.
    if (c != ':') {
        p.buffer.clear();
        p.state = State::no_scheme;
        p.pointer = -1;
        return true;
    }
    // The buffer is cleared after the move because a moved-from string has no guaranteed contents.
    p.set_scheme(std::move(p.buffer));
    p.buffer.clear();
    if (p.file) {
        p.state = State::file;
    } else if (p.special && p.base && p.base->scheme == p.url.scheme) {
        p.state = State::special_relative_or_authority;
    } else if (p.special) {
        p.state = State::special_authority_slashes;
    } else if (p.remaining().starts_with('/')) {
        p.state = State::path_or_authority;
        ++p.pointer;
    } else {
        // Anything else after the colon, as in "mailto:a", is an opaque path.
        p.url.path_kind = PathKind::opaque;
        p.state = State::opaque_path;
    }
    return true;
}

bool run_scheme_start(Parser& p, int c) {
    if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
        p.state = State::scheme;
        // The first letter goes straight to the scheme state instead of being read again.
        return run_scheme(p, c);
    }
    p.state = State::no_scheme;
    // Steps back so the no-scheme state sees this same code point.
    --p.pointer;
    return true;
}

bool run_no_scheme(Parser& p, int c) {
    const Url* base = p.base;
    // Without a scheme a base is needed. An opaque base accepts only a reference that is a bare
    // fragment.
    if (!base || (base->path_kind == PathKind::opaque && c != '#')) {
        return p.fail(base ? "opaque base" : "missing scheme");
    }
    // "#f" against an opaque base keeps the base's scheme, path and query and replaces only the
    // fragment.
    if (base->path_kind == PathKind::opaque) {
        p.set_scheme(base->scheme);
        p.url.path = base->path;
        p.url.path_kind = PathKind::opaque;
        p.url.query = base->query;
        p.start_fragment();
        return true;
    }
    p.state = base->scheme == "file" ? State::file : State::relative;
    --p.pointer;
    return true;
}

void copy_authority(Url& url, const Url& base) {
    url.username = base.username;
    url.password = base.password;
    url.host = base.host;
    url.port = base.port;
}

bool run_relative(Parser& p, int c) {
    const Url& base = *p.base;
    p.set_scheme(base.scheme);
    // A slash, or a backslash in special schemes, means the base's authority and path may be
    // replaced, so nothing is copied yet.
    if (c == '/' || (p.special && c == '\\')) {
        p.state = State::relative_slash;
        return true;
    }
    copy_authority(p.url, base);
    p.url.path = base.path;
    p.url.query = base.query;
    // The base's query is replaced for '?', kept for '#', and dropped for a relative path. At end
    // of input the result is the base without its fragment.
    if (c == '?') {
        p.start_query();
    } else if (c == '#') {
        p.start_fragment();
    } else if (c != kEof) {
        p.url.query.reset();
        // Drops the base's last segment before the relative one is appended: base path "/a/b" and
        // input "c" give "/a/c".
        path_shorten(p.url);
        p.state = State::path;
        --p.pointer;
    }
    return true;
}

bool run_relative_slash(Parser& p, int c) {
    // In special schemes "\\" counts as "/", so a second slash starts the authority. Otherwise the
    // base authority is kept and the input is a path from the root.
    if (p.special && (c == '/' || c == '\\')) {
        p.state = State::special_authority_ignore_slashes;
    } else if (c == '/') {
        p.state = State::authority;
    } else {
        copy_authority(p.url, *p.base);
        p.state = State::path;
        --p.pointer;
    }
    return true;
}

bool run_state(Parser& p) {
    // Read once, so each state receives the code point at the pointer as it stood when the state
    // was entered.
    int c = p.c();
    switch (p.state) {
        case State::scheme_start:
            return run_scheme_start(p, c);
        case State::scheme:
            return run_scheme(p, c);
        case State::no_scheme:
            return run_no_scheme(p, c);
        case State::special_relative_or_authority:
            return run_special_relative_or_authority(p, c);
        case State::path_or_authority:
            return run_path_or_authority(p, c);
        case State::relative:
            return run_relative(p, c);
        case State::relative_slash:
            return run_relative_slash(p, c);
        case State::special_authority_slashes:
            return run_special_authority_slashes(p, c);
        case State::special_authority_ignore_slashes:
            return run_special_authority_ignore_slashes(p, c);
        case State::authority:
            return run_authority(p, c);
        case State::host:
            return run_host(p, c);
        case State::port:
            return run_port(p, c);
        case State::file:
            return run_file(p, c);
        case State::file_slash:
            return run_file_slash(p, c);
        case State::file_host:
            return run_file_host(p, c);
        case State::path_start:
            return run_path_start(p, c);
        case State::path:
            return run_path(p, c);
        case State::opaque_path:
            return run_opaque_path(p, c);
        case State::query:
            return run_query(p, c);
        case State::fragment:
            return run_fragment(p, c);
    }
    return true;
}

}  // namespace

Result<Url> run_parser(std::string_view input, const Url* base) {
    std::optional<std::string> cleaned = preprocess(input);
    // The view points into cleaned, which lives until this function returns.
    if (cleaned) input = *cleaned;
    Parser p;
    p.input = input;
    p.base = base;
    for (;;) {
        if (!run_state(p)) return std::unexpected(std::move(p.error));
        // Stops only after a state has run at end of input and left the pointer there. A state
        // that steps back at end of input makes the next state run on end of input too.
        if (p.pointer >= static_cast<std::ptrdiff_t>(input.size())) break;
        ++p.pointer;
    }
    return std::move(p.url);
}

}  // namespace url_detail

Result<Url> parse_url(std::string_view input) {
    // Built in place: the common case is not moved again on its way out.
    Result<Url> url{std::in_place};
    // The one-pass reader handles most absolute URLs. When it returns false, url is discarded and
    // the state machine parses the input afresh.
    if (url_detail::parse_common_url(input, *url)) return url;
    return url_detail::run_parser(input, nullptr);
}

Result<Url> parse_url(std::string_view input, const Url& base) {
    // With a base, only the state machine is used.
    return url_detail::run_parser(input, &base);
}
