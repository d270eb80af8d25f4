// The driver of the basic URL parser and its first states: the scheme and the choice
// between an absolute and a relative reference.
#include "code_points.h"
#include "parser_context.h"
#include "schemes.h"

namespace url_detail {

void Parser::set_scheme(std::string scheme) {
    // special is recomputed on every scheme change, because later states branch on it.
    url.scheme = std::move(scheme);
    special = is_special_scheme(url.scheme);
}

std::string_view Parser::take_run(const StopSet& set) {
    // Takes bytes up to the first stop byte and leaves pointer on the last byte taken, because the
    // driver loop adds one after each step. For rest "ab/c", n is 2, so the next step reads '/'.
    std::string_view run = rest();
    size_t n = 0;
    while (n < run.size() && !set.stops[static_cast<unsigned char>(run[n])]) ++n;
    pointer += static_cast<std::ptrdiff_t>(n) - 1;
    return run.substr(0, n);
}

void Parser::start_query() {
    // The query becomes present but empty, so a lone "?" differs from having no query.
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

bool needs_cleaning(std::string_view input) {
    // When nothing needs cleaning, the input is parsed as it is, without a copy. Any non-ASCII
    // byte counts, because it may need its UTF-8 repaired.
    if (input.empty()) return false;
    if (is_c0_or_space(input.front()) || is_c0_or_space(input.back())) return true;
    for (char c : input) {
        if (c == '\t' || c == '\n' || c == '\r' || static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Leading and trailing C0 controls and spaces go, and so do all tabs and newlines;
// invalid UTF-8 becomes U+FFFD.
std::string preprocess(std::string_view input) {
    while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
    std::string cleaned;
    cleaned.reserve(input.size());
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    }
    // An ASCII result cannot hold invalid UTF-8, so the repair is skipped.
    if (is_ascii(cleaned)) return cleaned;
    return to_valid_utf8(cleaned);
}

bool is_scheme_code_point(int c) {
    // kEof is tested first, because it is not a character to classify.
    return c != kEof &&
           (is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' || c == '-' || c == '.');
}

Result<void> run_scheme(Parser& p, int c) {
    if (is_scheme_code_point(c)) {
        // The rest of the scheme is read in this single step, lowercased, and pointer is then
        // stepped back so the loop's increment lands on the character after it.
        for (; is_scheme_code_point(p.c()); ++p.pointer)
            p.buffer += ascii_lower(static_cast<char>(p.c()));
        --p.pointer;
        return {};
    }
    // No ':' follows, as in "ab/c": the buffer is dropped and pointer is set to -1, so the loop's
    // increment restarts at 0 in the no_scheme state.
    if (c != ':') {
        p.buffer.clear();
        p.state = State::no_scheme;
        p.pointer = -1;
        return {};
    }
    p.set_scheme(std::move(p.buffer));
    p.buffer.clear();
    // "file" is tested before the special-scheme cases.
    if (p.url.scheme == "file") {
        p.state = State::file;
    } else if (p.special && p.base && p.base->scheme == p.url.scheme) {
        p.state = State::special_relative_or_authority;
    } else if (p.special) {
        p.state = State::special_authority_slashes;
    } else if (p.remaining().starts_with('/')) {
        p.state = State::path_or_authority;
        ++p.pointer;
    } else {
        // For example "mailto:x": no slash follows, so the path is opaque.
        p.url.path_kind = PathKind::opaque;
        p.state = State::opaque_path;
    }
    return {};
}

Result<void> run_no_scheme(Parser& p, int c) {
    const Url* base = p.base;
    // Against an opaque base, only a fragment-only reference such as "#x" can resolve.
    if (!base || (base->path_kind == PathKind::opaque && c != '#')) {
        return fail(base ? "relative URL against a base with an opaque path" : "missing scheme");
    }
    if (base->path_kind == PathKind::opaque) {
        p.set_scheme(base->scheme);
        p.url.path = base->path;
        p.url.path_kind = PathKind::opaque;
        p.url.query = base->query;
        p.start_fragment();
        return {};
    }
    p.state = base->scheme == "file" ? State::file : State::relative;
    // Stepped back so the next state rereads c.
    --p.pointer;
    return {};
}

void copy_authority(Url& url, const Url& base) {
    url.username = base.username;
    url.password = base.password;
    url.host = base.host;
    url.port = base.port;
}

Result<void> run_relative(Parser& p, int c) {
    const Url& base = *p.base;
    p.set_scheme(base.scheme);
    // A slash (or a backslash for special schemes) leads to relative_slash, where the base's
    // authority is not copied yet.
    if (c == '/' || (p.special && c == '\\')) {
        p.state = State::relative_slash;
        return {};
    }
    copy_authority(p.url, base);
    p.url.path = base.path;
    p.url.query = base.query;
    // '?' keeps the base path but starts a new query; '#' keeps both the path and the query.
    if (c == '?') {
        p.start_query();
    } else if (c == '#') {
        p.start_fragment();
    } else if (c != kEof) {
        // Any other character drops the base query and the last path segment, then the path state
        // rereads c.
        p.url.query.reset();
        path_shorten(p.url);
        p.state = State::path;
        --p.pointer;
    }
    return {};
}

Result<void> run_relative_slash(Parser& p, int c) {
    // "//" (or either slash for special schemes) begins a new authority; a single slash keeps the
    // base's authority and the path state rereads c.
    if (p.special && (c == '/' || c == '\\')) {
        p.state = State::special_authority_ignore_slashes;
    } else if (c == '/') {
        p.state = State::authority;
    } else {
        copy_authority(p.url, *p.base);
        p.state = State::path;
        --p.pointer;
    }
    return {};
}

}  // namespace

Result<void> run_scheme_states(Parser& p, int c) {
    switch (p.state) {
        case State::scheme_start:
            // Only an ASCII letter can start a scheme. Anything else reprocesses the same
            // character as a schemeless reference.
            if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
                p.buffer += ascii_lower(static_cast<char>(c));
                p.state = State::scheme;
            } else {
                p.state = State::no_scheme;
                --p.pointer;
            }
            return {};
        case State::scheme:
            return run_scheme(p, c);
        case State::no_scheme:
            return run_no_scheme(p, c);
        case State::relative:
            return run_relative(p, c);
        case State::relative_slash:
            return run_relative_slash(p, c);
        default:
            return {};
    }
}

namespace {

Result<void> run_state(Parser& p) {
    int c = p.c();
    switch (p.state) {
        case State::scheme_start:
        case State::scheme:
        case State::no_scheme:
        case State::relative:
        case State::relative_slash:
            return run_scheme_states(p, c);
        case State::file:
        case State::file_slash:
        case State::file_host:
            return run_file_states(p, c);
        case State::path_start:
        case State::path:
        case State::opaque_path:
        case State::query:
        case State::fragment:
            return run_path_states(p, c);
        // Every state not listed here, including path_or_authority and the slash states, goes to
        // the authority states.
        default:
            return run_authority_states(p, c);
    }
}

}  // namespace

Result<Url> run_parser(std::string_view input, const Url* base) {
    std::string cleaned;
    if (needs_cleaning(input)) {
        cleaned = preprocess(input);
        // cleaned must outlive the parser, because input now views it.
        input = cleaned;
    }
    Parser p;
    p.input = input;
    p.base = base;
    // Each pass runs one state at pointer. The pass at pointer == input.size() is the end-of-input
    // step. A state that steps pointer back makes the loop go on.
    for (;;) {
        // The first failing state ends the parse with its error.
        if (Result<void> step = run_state(p); !step) return std::unexpected(step.error());
        if (p.pointer >= static_cast<std::ptrdiff_t>(input.size())) break;
        ++p.pointer;
    }
    return std::move(p.url);
}

}  // namespace url_detail

// Without a base, any reference lacking a scheme fails in no_scheme.
Result<Url> parse_url(std::string_view input) {
    return url_detail::run_parser(input, nullptr);
}

Result<Url> parse_url(std::string_view input, const Url& base) {
    return url_detail::run_parser(input, &base);
}
