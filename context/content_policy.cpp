/*
 * Edits a page's content security policy. parse_policy turns the configured text into an ordered
 * directive list. add_policy_sources swaps the page's nonce placeholders for fresh values and
 * extends one directive. policy_text renders the list as header text.
 */
#include "content_policy.h"

#include <algorithm>

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view SPACE = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    // The length runs to the last non-space character, so " a b " gives "a b"; an all-space piece
    // gives empty.
    return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

std::vector<std::string> split_spaces(std::string_view piece) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // Only a plain space separates, so a tab inside a trimmed piece stays part of a source.
    for (auto at = piece.find(' '); at != std::string_view::npos; at = piece.find(' ', start)) {
        items.emplace_back(piece.substr(start, at - start));
        start = at + 1;
    }
    items.emplace_back(piece.substr(start));
    return items;
}

// The returned reference is valid only until another directive is appended. A new directive goes
// at the end, so it renders last.
std::vector<std::string>& sources_of(PolicyMap& policy, std::string_view directive) {
    const auto found = std::ranges::find(policy, directive, &PolicyMap::value_type::first);
    if (found != policy.end()) return found->second;
    return policy.emplace_back(std::string(directive), std::vector<std::string>{}).second;
}

std::vector<std::string> replace_placeholders(std::string& page, std::string_view placeholder,
                                              const NonceSource& nonce) {
    std::vector<std::string> nonces;
    for (auto at = page.find(placeholder); at != std::string::npos;) {
        nonces.push_back(std::to_string(nonce()));
        page.replace(at, placeholder.size(), nonces.back());
        // The search resumes past the inserted nonce, and each placeholder draws its own call of
        // the nonce source.
        at = page.find(placeholder, at + nonces.back().size());
    }
    return nonces;
}

}  // namespace

PolicyMap parse_policy(std::string_view text) {
    PolicyMap policy;
    std::size_t start = 0;
    // Running while start equals the size keeps the text after the last ";". For "a b;" the final
    // empty piece is skipped and start then passes the end.
    while (start <= text.size()) {
        const auto end = std::min(text.find(';', start), text.size());
        const auto piece = trim(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) continue;
        auto items = split_spaces(piece);
        // The first item names the directive. A repeated name keeps its first position but takes
        // the later sources.
        sources_of(policy, items.front()).assign(items.begin() + 1, items.end());
    }
    return policy;
}

void add_policy_sources(std::string& page, std::string_view placeholder, PolicyMap& policy,
                        std::string_view directive, std::span<const std::string_view> hashes,
                        const NonceSource& nonce) {
    const auto nonces = replace_placeholders(page, placeholder, nonce);
    if (nonces.empty() && hashes.empty()) return;
    auto& sources = sources_of(policy, directive);
    if (std::ranges::find(sources, "'self'") == sources.end()) sources.emplace_back("'self'");
    for (const auto& value : nonces) sources.push_back("'nonce-" + value + "'");
    sources.insert(sources.end(), hashes.begin(), hashes.end());
}

std::string policy_text(const PolicyMap& policy) {
    std::string text;
    for (const auto& [name, sources] : policy) {
        // A directive without sources renders as its name and one trailing space.
        if (!text.empty()) text += "; ";
        text += name;
        text += ' ';
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (i > 0) text += ' ';
            text += sources[i];
        }
    }
    return text;
}
