/*
 * Answers a local page request. The address gives a page name, and find_page resolves it to a
 * stored key with fallbacks. The type comes from the content or the name. Pages whose key ends in
 * ".html" are repaired to valid UTF-8, get their nonce placeholders filled and receive a policy
 * header. When no page is found, the answer is a 500 text response.
 */
#include "local_page_protocol.h"

#include <array>
#include <optional>

#include "app_context.h"
#include "content_policy.h"
#include "local_page_path.h"
#include "utf8_decoder.h"

namespace {

// Keeps the key actually found, because the policy hashes and the HTML check go by it rather than
// by the requested name.
struct FoundPage {
    std::string key;
    std::vector<std::uint8_t> bytes;
};

std::optional<FoundPage> find_page(const PageProvider& pages, const std::string& name) {
    for (const auto& candidate :
         {name, name + ".html", name + "/index.html", std::string("index.html")}) {
        auto key = page_key(candidate);
        if (auto bytes = pages.get(key)) return FoundPage{std::move(key), std::move(*bytes)};
    }
    return std::nullopt;
}

bool starts_like_html(std::string_view bytes) {
    constexpr std::string_view DOCTYPE = "<!doctype html";
    if (bytes.size() < DOCTYPE.size()) return false;
    for (std::size_t i = 0; i < DOCTYPE.size(); ++i) {
        const char c =
            bytes[i] >= 'A' && bytes[i] <= 'Z' ? static_cast<char>(bytes[i] + 32) : bytes[i];
        if (c != DOCTYPE[i]) return false;
    }
    return true;
}

// The content decides first; otherwise the extension of the requested name.
std::string mime_type(std::string_view name, std::string_view bytes) {
    if (starts_like_html(bytes)) return "text/html";
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> BY_EXTENSION{{
        {".html", "text/html"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", "application/json"},
    }};
    for (const auto& [extension, type] : BY_EXTENSION) {
        // Extensions compare case-sensitively against the requested name, not the found key. So
        // "docs" served from "/docs.html" without a doctype falls through to octet-stream.
        if (name.ends_with(extension)) return std::string(type);
    }
    return "application/octet-stream";
}

// Rewrites the page's nonce placeholders and returns the policy header text.
std::string compose_policy(std::string& page, const PageProvider& pages, std::string_view key,
                           std::string_view configured, const NonceSource& nonce) {
    PolicyMap policy = parse_policy(configured);
    std::vector<std::string_view> script_sources;
    std::vector<std::string_view> style_sources;
    for (const auto& hash : pages.script_hashes(key)) {
        (hash.kind == ScriptHashKind::Script ? script_sources : style_sources)
            .push_back(hash.source);
    }
    // Script nonces are drawn before style nonces, from the same source.
    add_policy_sources(page, SCRIPT_NONCE_PLACEHOLDER, policy, "script-src", script_sources, nonce);
    add_policy_sources(page, STYLE_NONCE_PLACEHOLDER, policy, "style-src", style_sources, nonce);
    return policy_text(policy);
}

// 500, not 404: a missing asset is answered like every other failure to build a response, in
// one form whose body says which.
LocalPageResponse missing_asset(std::string_view window_origin, const std::string& name) {
    // Here Content-Type comes first, unlike a found page's headers, and the body repeats the
    // decoded name.
    return LocalPageResponse{
        .status = 500,
        .headers = {{"Content-Type", "text/plain"},
                    {"Access-Control-Allow-Origin", std::string(window_origin)}},
        .mime = "text/plain",
        .body = "asset not found: " + name,
    };
}

}  // namespace

LocalPageResponse serve_local_page(std::string_view window_origin, std::string_view request_url,
                                   const PageProvider& pages,
                                   std::string_view content_security_policy,
                                   const NonceSource& nonce) {
    const std::string name = request_page_name(request_url);
    auto found = find_page(pages, name);
    if (!found) return missing_asset(window_origin, name);
    std::string body(found->bytes.begin(), found->bytes.end());
    LocalPageResponse response{
        .status = 200, .headers = {}, .mime = mime_type(name, body), .body = {}};
    response.headers.emplace_back("Access-Control-Allow-Origin", window_origin);
    response.headers.emplace_back("Content-Type", response.mime);
    // Only the resolved key decides the HTML handling, so a doctype page under another name gets
    // "text/html" but no policy header.
    if (found->key.ends_with(".html")) {
        body = repair_utf8(body);
        auto policy = compose_policy(body, pages, found->key, content_security_policy, nonce);
        response.headers.emplace_back("Content-Security-Policy", std::move(policy));
    }
    response.body = std::move(body);
    return response;
}

LocalPageResponse serve_local_page(std::string_view window_origin, std::string_view request_url,
                                   const AppContext& context, const NonceSource& nonce) {
    return serve_local_page(window_origin, request_url, context.pages,
                            context.config.content_security_policy, nonce);
}
