// Policy composition and candidate lookup over small page tables.
#include "content_policy.h"

#include <gtest/gtest.h>

#include "local_page_protocol.h"
#include "page_provider.h"
#include "test_pages.h"

namespace {

// The origin pages are served from; the requests below append a path to it.
constexpr std::string_view ORIGIN = "corvel://shell.localhost";

// Nonces 1, 2, 3, ... so every occurrence can be told apart.
NonceSource counting_nonces() {
    // Each call returns the next count starting at 1, so the nth nonce handed out is n.
    return [next = std::uint64_t{0}]() mutable { return ++next; };
}

std::string policy_header(const LocalPageResponse& response) {
    for (const auto& [key, value] : response.headers) {
        if (key == "Content-Security-Policy") return value;
    }
    return "<none>";
}

// One composition case: configured policy and page text go in, the expected header and body come
// out; hashes are the page's stored script and style hashes.
struct PolicyCase {
    std::string name;
    std::string configured;
    std::string page;
    std::vector<ScriptHash> hashes;
    std::string expected_policy;
    std::string expected_page;
};

class PolicyComposition : public ::testing::TestWithParam<PolicyCase> {};

// Stores the page at /page.html with its hashes, serves it with the configured policy and fresh
// counting nonces, and compares both header and body.
TEST_P(PolicyComposition, ExtendsTheConfiguredPolicy) {
    const auto& c = GetParam();
    TestPages pages;
    pages.add("/page.html", c.page, c.hashes);
    const auto provider = make_page_provider(pages.table());
    const auto response = serve_local_page(ORIGIN, "corvel://shell.localhost/page.html", provider,
                                           c.configured, counting_nonces());
    EXPECT_EQ(policy_header(response), c.expected_policy);
    EXPECT_EQ(response.body, c.expected_page);
}

// Kind decides the directive: Script hashes join script-src and Style hashes join style-src.
const ScriptHash SCRIPT_A{ScriptHashKind::Script, "'sha256-A'"};
const ScriptHash SCRIPT_B{ScriptHashKind::Script, "'sha256-B'"};
const ScriptHash STYLE_A{ScriptHashKind::Style, "'sha256-S'"};

// By case: each %%CORVEL_STYLENONCE%% becomes the next nonce and adds 'nonce-N' to style-src,
// which is created with 'self' when missing; 'self' goes ahead of hashes when missing; script
// nonces are numbered before style nonces even though the style placeholder comes first, hence 2
// 1; hashes follow nonces; a later directive replaces an earlier one of its name; pieces are
// trimmed and empties dropped while a value's inner spacing stays; a broken placeholder is left as
// is; each invalid UTF-8 sequence becomes one replacement character.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolicyComposition,
    ::testing::Values(
        PolicyCase{"NothingToAddLeavesPolicyAsConfigured",
                   "default-src 'self'; img-src  data:",
                   "<p>plain</p>",
                   {},
                   "default-src 'self'; img-src  data:",
                   "<p>plain</p>"},
        PolicyCase{"MissingStyleDirectiveIsCreatedWithSelf",
                   "default-src 'self'",
                   "<style nonce=\"%%CORVEL_STYLENONCE%%\">",
                   {},
                   "default-src 'self'; style-src 'self' 'nonce-1'",
                   "<style nonce=\"1\">"},
        PolicyCase{"SelfAddedBeforeHashWhenMissing",
                   "script-src 'unsafe-inline'",
                   "<b>",
                   {SCRIPT_A},
                   "script-src 'unsafe-inline' 'self' 'sha256-A'",
                   "<b>"},
        PolicyCase{"EachOccurrenceGetsItsOwnNonceInOrder",
                   "style-src 'self'",
                   "%%CORVEL_STYLENONCE%%|%%CORVEL_STYLENONCE%%",
                   {},
                   "style-src 'self' 'nonce-1' 'nonce-2'",
                   "1|2"},
        PolicyCase{"ScriptNoncesComeBeforeStyleNoncesAndHashesAfterNonces",
                   "script-src 'self'; style-src 'self'",
                   "%%CORVEL_STYLENONCE%% %%CORVEL_SCRIPTNONCE%%",
                   {SCRIPT_A, STYLE_A, SCRIPT_B},
                   "script-src 'self' 'nonce-1' 'sha256-A' 'sha256-B'; style-src 'self' 'nonce-2' "
                   "'sha256-S'",
                   "2 1"},
        PolicyCase{
            "LaterDirectiveReplacesEarlier", "img-src a; img-src b", "x", {}, "img-src b", "x"},
        PolicyCase{"PiecesAreTrimmedAndEmptyOnesDropped",
                   "  default-src 'self' ;; img-src data: ;",
                   "x",
                   {},
                   "default-src 'self'; img-src data:",
                   "x"},
        PolicyCase{"PlaceholderPartsAreNotNonces",
                   "style-src 'self'",
                   "%%CORVEL_STYLENONCE%CORVEL_STYLENONCE%%",
                   {},
                   "style-src 'self'",
                   "%%CORVEL_STYLENONCE%CORVEL_STYLENONCE%%"},
        PolicyCase{"InvalidUtf8BecomesReplacementCharacters",
                   "default-src 'self'",
                   "a\xFF\xC3(b\xE2\x82",
                   {},
                   "default-src 'self'",
                   "a\xEF\xBF\xBD\xEF\xBF\xBD(b\xEF\xBF\xBD"}),
    [](const auto& info) { return info.param.name; });

// Hashes in the table's global list come before the page's own in the directive.
TEST(PolicyComposition, GlobalHashesPrecedeThePagesOwn) {
    TestPages pages;
    pages.global = {SCRIPT_B};
    pages.add("/page.html", "x", {SCRIPT_A});
    const auto provider = make_page_provider(pages.table());
    const auto response = serve_local_page(ORIGIN, "corvel://shell.localhost/page.html", provider,
                                           "script-src 'self'", counting_nonces());
    EXPECT_EQ(policy_header(response), "script-src 'self' 'sha256-B' 'sha256-A'");
}

// A directive with no values is written with a space before its separator.
TEST(PolicyText, EmptyDirectiveKeepsItsSpace) {
    EXPECT_EQ(policy_text(parse_policy("upgrade-insecure-requests; img-src data:")),
              "upgrade-insecure-requests ; img-src data:");
}

// A lookup case: the stored keys, the requested path, and the key that should be served.
struct LookupCase {
    std::string name;
    std::vector<std::string> keys;
    std::string request_path;
    std::string served_key;  // empty: not found
};

class CandidateOrder : public ::testing::TestWithParam<LookupCase> {};

// Each stored page's text is its key, so the body tells which one was served.
TEST_P(CandidateOrder, FirstFoundCandidateWins) {
    const auto& c = GetParam();
    TestPages pages;
    for (const auto& key : c.keys) pages.add(key, key);
    const auto provider = make_page_provider(pages.table());
    const auto response = serve_local_page(ORIGIN, std::string(ORIGIN) + c.request_path, provider,
                                           "default-src 'self'", counting_nonces());
    // When no candidate is found the server answers 500.
    if (c.served_key.empty()) {
        EXPECT_EQ(response.status, 500);
    } else {
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, c.served_key);
    }
}

// For /a the candidates run /a, then /a.html, then /a/index.html, and /index.html is the last
// fallback for any path; an empty path serves /index.html; %5C decodes to a backslash, which
// counts as a separator; .. is never resolved, so /a/../b.html matches nothing here and there is
// no root index to fall back to.
INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateOrder,
    ::testing::Values(LookupCase{"NameBeforeHtml", {"/a.html", "/a"}, "/a", "/a"},
                      LookupCase{"HtmlBeforeIndex", {"/a/index.html", "/a.html"}, "/a", "/a.html"},
                      LookupCase{
                          "FolderIndex", {"/index.html", "/a/index.html"}, "/a", "/a/index.html"},
                      LookupCase{"RootIndexLast", {"/index.html"}, "/missing", "/index.html"},
                      LookupCase{"BareOriginIsIndex", {"/index.html"}, "", "/index.html"},
                      LookupCase{"BackslashSeparates", {"/a/b.html"}, "/a%5Cb.html", "/a/b.html"},
                      LookupCase{"DotDotIsNeverResolved", {"/b.html"}, "/a/../b.html", ""}),
    [](const auto& info) { return info.param.name; });

TEST(CandidateOrder, DamagedStreamCountsAsMissing) {
    TestPages pages;
    // Cutting the compressed stream to half its size makes it fail to decompress.
    auto damaged = TestPages::compress("<!DOCTYPE html>broken");
    damaged.resize(damaged.size() / 2);
    pages.add_stream("/a.html", damaged);
    pages.add("/a/index.html", "fallback");
    const auto provider = make_page_provider(pages.table());
    const auto response = serve_local_page(ORIGIN, "corvel://shell.localhost/a", provider,
                                           "default-src 'self'", counting_nonces());
    // The damaged /a.html is skipped like a missing page, and the next candidate, /a/index.html,
    // is served.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "fallback");
}

TEST(NonHtmlPages, ServedAsStoredWithoutPolicy) {
    TestPages pages;
    pages.add("/data.json", "{\"n\":\"%%CORVEL_STYLENONCE%%\"}");
    const auto provider = make_page_provider(pages.table());
    const auto response = serve_local_page(ORIGIN, "corvel://shell.localhost/data.json", provider,
                                           "default-src 'self'", counting_nonces());
    // A non-HTML page gets only the CORS origin and a JSON content type, with no policy header,
    // and its nonce placeholder is not replaced.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Access-Control-Allow-Origin", std::string(ORIGIN)}, {"Content-Type", "application/json"}};
    EXPECT_EQ(response.headers, expected);
    EXPECT_EQ(response.body, "{\"n\":\"%%CORVEL_STYLENONCE%%\"}");
}

}  // namespace
