/*
 * Compiles a glob pattern into tokens in one left-to-right pass. Labels are matched against the
 * tokens by a greedy loop that keeps only the latest star as its back-off point.
 */
#include "glob_pattern.h"

#include <cstddef>

namespace {

Error pattern_error(std::string_view pattern, std::string_view why) {
    return Error{"invalid glob pattern \"" + std::string(pattern) + "\": " + std::string(why)};
}

GlobToken token_of(GlobTokenKind kind, unsigned char literal = 0) {
    GlobToken token;
    token.kind = kind;
    token.literal = literal;
    return token;
}

// Reads "[...]" starting just after the "["; `at` ends after the "]".
Result<GlobToken> read_set(std::string_view pattern, std::size_t& at) {
    GlobToken token = token_of(GlobTokenKind::Set);
    if (at < pattern.size() && pattern[at] == '!') {
        token.negated = true;
        ++at;
    }
    // A "]" right after the opening is a member, as in shell globs.
    bool first = true;
    while (at < pattern.size() && (first || pattern[at] != ']')) {
        first = false;
        // Inside a set a backslash has no escaping role; it is an ordinary member.
        auto low = static_cast<unsigned char>(pattern[at++]);
        auto high = low;
        // A "-" forms a range only when a character other than "]" follows it. So "[a-]" holds "a"
        // and "-", while "[a-z]" is one range.
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            high = static_cast<unsigned char>(pattern[at + 1]);
            at += 2;
            if (high < low) return std::unexpected(pattern_error(pattern, "reversed range"));
        }
        token.ranges.emplace_back(low, high);
    }
    // Reaching the end without "]" fails, so "[]" alone is unterminated while "[]]" is a set
    // holding "]".
    if (at >= pattern.size()) return std::unexpected(pattern_error(pattern, "unterminated set"));
    ++at;
    return token;
}

bool token_matches(const GlobToken& token, unsigned char c) {
    switch (token.kind) {
        case GlobTokenKind::Literal:
            return c == token.literal;
        case GlobTokenKind::Set: {
            bool in = false;
            for (auto [low, high] : token.ranges) in = in || (c >= low && c <= high);
            return in != token.negated;
        }
        // Reached by AnyOne; AnyRun never gets here because the matcher handles it first.
        default:
            return true;
    }
}

}  // namespace

Result<GlobPattern> compile_glob(std::string_view pattern) {
    GlobPattern compiled{.source = std::string(pattern), .tokens = {}};
    std::size_t at = 0;
    while (at < pattern.size()) {
        char c = pattern[at++];
        if (c == '*') {
            compiled.tokens.push_back(token_of(GlobTokenKind::AnyRun));
        } else if (c == '?') {
            compiled.tokens.push_back(token_of(GlobTokenKind::AnyOne));
        } else if (c == '[') {
            auto set = read_set(pattern, at);
            if (!set) return std::unexpected(set.error());
            compiled.tokens.push_back(std::move(*set));
        } else if (c == '\\') {
            // A backslash makes the next byte a literal, so "\*" matches only a star.
            if (at == pattern.size()) return std::unexpected(pattern_error(pattern, "trailing \\"));
            auto escaped = static_cast<unsigned char>(pattern[at++]);
            compiled.tokens.push_back(token_of(GlobTokenKind::Literal, escaped));
        } else {
            compiled.tokens.push_back(
                token_of(GlobTokenKind::Literal, static_cast<unsigned char>(c)));
        }
    }
    return compiled;
}

// Greedy with one back-off point: on a mismatch the last "*" takes one more character, which
// keeps the match linear in the text for each star.
bool glob_matches(const GlobPattern& pattern, std::string_view text) {
    const auto& tokens = pattern.tokens;
    std::size_t t = 0, s = 0;
    // A star index equal to the token count means no star has been seen yet; star_text is where
    // that star's run began.
    std::size_t star = tokens.size(), star_text = 0;
    while (s < text.size()) {
        auto c = static_cast<unsigned char>(text[s]);
        // A star consumes no text when it is met; it only records where matching may resume.
        if (t < tokens.size() && tokens[t].kind == GlobTokenKind::AnyRun) {
            star = t++;
            star_text = s;
        } else if (t < tokens.size() && token_matches(tokens[t], c)) {
            ++t;
            ++s;
        } else if (star != tokens.size()) {
            // Backs off: the star's run takes one more byte and matching restarts just after the
            // star. For "a*b" on "axb", "x" fails against "b", so the star takes "x" and then "b"
            // matches.
            t = star + 1;
            s = ++star_text;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == GlobTokenKind::AnyRun) ++t;
    // Trailing stars were skipped above because they can match nothing, so "a*" accepts "a". An
    // empty pattern accepts only an empty label.
    return t == tokens.size();
}
