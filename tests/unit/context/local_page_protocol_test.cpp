// Serving the embedded pages as a web view requests them.
#include "local_page_protocol.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <sstream>

#include "app_context.h"
#include "settings.h"

namespace {

// Every request URL in these tests starts with this scheme and host. It is also passed as the
// requesting origin, so it comes back in the Access-Control-Allow-Origin header.
constexpr std::string_view ORIGIN = "corvel://shell.localhost";

// Reads the unprocessed page from the source tree, byte for byte. It is the reference that served
// bodies are rebuilt from.
std::string read_source_page(const std::string& name) {
    std::ifstream in(std::string(CORVEL_SOURCE_DIR) + "/shell-ui/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // Searching resumes after the inserted text, so a replacement that itself contains the token
    // is not replaced again. For example, replacing "@X@" with "a@X@b" in "@X@" finds the token at
    // 0, then resumes at 5 and stops.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The page as the build embeds it, with the nonce of one response put in. The test builds'
// retry target has no character that escaping would change, so it goes in as it stands.
std::string expected_body(const std::string& name, std::uint64_t nonce) {
    std::string page = read_source_page(name);
    replace_all(page, "@OFFLINE_DEFAULT_TARGET@", OFFLINE_DEFAULT_TARGET);
    replace_all(page, STYLE_NONCE_PLACEHOLDER, std::to_string(nonce));
    return page;
}

std::string header(const LocalPageResponse& response, std::string_view name) {
    // Returns the first header with exactly this case-sensitive name, or an empty string when
    // there is none. Callers treat empty as a missing header.
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return {};
}

std::string inline_script_hash(const std::string& body) {
    // 8 is the length of "<script>", so start is the first byte of the script text. The digest
    // covers everything up to the closing tag, which is the content a Content-Security-Policy hash
    // source is computed over.
    const auto start = body.find("<script>") + 8;
    const auto end = body.find("</script>");
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data() + start),
                       end - start);
    // The size macro leaves room for the terminating NUL that sodium_bin2base64 writes, so the
    // std::string built from it ends at the base64 text. For a 32-byte digest that is 44
    // characters.
    char base64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(base64) + "'";
}

class ServedPages : public ::testing::Test {
  protected:
    void SetUp() override {
        // sodium_init returns a negative value only on failure and 1 when already initialised,
        // hence the >= 0 check. It must run before the SHA-256 helper is used.
        ASSERT_GE(sodium_init(), 0);
        // Builds a full application context from the embedded pages and keeps it on the heap, so
        // each test serves against its own context.
        auto built = build_app_context(embedded_page_table());
        ASSERT_TRUE(built.has_value());
        context = std::make_unique<AppContext>(std::move(*built));
    }

    LocalPageResponse serve(std::string_view url, std::uint64_t nonce = 4242) {
        // The nonce source is a lambda returning a fixed value, which makes bodies and policies
        // predictable. 4242 is only the default for tests that don't pick one.
        return serve_local_page(ORIGIN, url, *context, [nonce] { return nonce; });
    }

    std::unique_ptr<AppContext> context;
};

struct RequestCase {
    std::string path;
    int status;
    std::string page;  // the file served, or the body of the error response
};

// Combines the served-context fixture with a parameter, so each RequestCase runs against a freshly
// built context.
class RequestPaths : public ServedPages, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestPaths, ResolveAsTheWebViewAsks) {
    const auto& c = GetParam();
    const auto response = serve(std::string(ORIGIN) + c.path);
    EXPECT_EQ(response.status, c.status);
    // Successful cases are compared against the source page with the fixed nonce put in, and must
    // carry a policy header. Failure cases carry their plain-text message as the body.
    if (c.status == 200) {
        EXPECT_EQ(response.body, expected_body(c.page, 4242));
        EXPECT_EQ(response.mime, "text/html");
        EXPECT_FALSE(header(response, "Content-Security-Policy").empty());
    } else {
        EXPECT_EQ(response.body, c.page);
        EXPECT_EQ(response.mime, "text/plain");
    }
}

// Query strings and fragments are dropped, a missing .html or trailing slashes are tolerated,
// percent-escapes are decoded, and "." and empty segments collapse. ".." stays literal and names
// stay case-sensitive. An empty path asks for index.html. A stray "%" is kept as is, and an
// undecodable byte shows up repaired in the 500 message.
INSTANTIATE_TEST_SUITE_P(
    LocalPages, RequestPaths,
    ::testing::Values(
        RequestCase{"/splash.html", 200, "splash.html"},
        RequestCase{"/offline.html?to=https://app.bremholt.com/", 200, "offline.html"},
        RequestCase{"/offline.html?to=https://a.example/#x", 200, "offline.html"},
        RequestCase{"/splash.html#top", 200, "splash.html"},
        RequestCase{"/splash", 200, "splash.html"}, RequestCase{"/offline", 200, "offline.html"},
        RequestCase{"/splash.html/", 200, "splash.html"},
        RequestCase{"/splash%2Ehtml", 200, "splash.html"},
        RequestCase{"/splash%2ehtml", 200, "splash.html"},
        RequestCase{"/%73plash.html", 200, "splash.html"},
        RequestCase{"/./splash.html", 200, "splash.html"},
        RequestCase{"//splash.html", 200, "splash.html"},
        RequestCase{"/splash.html?to=/other.html", 200, "splash.html"},
        RequestCase{"/", 500, "asset not found: index.html"},
        RequestCase{"", 500, "asset not found: index.html"},
        RequestCase{"?to=x", 500, "asset not found: index.html"},
        RequestCase{"/favicon.ico", 500, "asset not found: favicon.ico"},
        RequestCase{"/SPLASH.HTML", 500, "asset not found: SPLASH.HTML"},
        RequestCase{"/splash.html//", 200, "splash.html"},
        RequestCase{"/x/../splash.html", 500, "asset not found: x/../splash.html"},
        RequestCase{"/splash%", 500, "asset not found: splash%"},
        RequestCase{"/%FFsplash.html", 500, "asset not found: \xEF\xBF\xBDsplash.html"}));

TEST_F(ServedPages, HeadersComeInOrderWithTheComposedPolicy) {
    for (const std::string name : {"splash.html", "offline.html"}) {
        // The largest 64-bit value shows that the nonce is written in full decimal, all twenty
        // digits, in the style-src source.
        const auto response = serve(std::string(ORIGIN) + "/" + name, 18446744073709551615ULL);
        const auto hash = inline_script_hash(response.body);
        // The vector comparison fixes the header order: Allow-Origin first, then Content-Type,
        // then the policy. The policy's script-src carries the hash of the page's own inline
        // script.
        const std::vector<std::pair<std::string, std::string>> expected{
            {"Access-Control-Allow-Origin", std::string(ORIGIN)},
            {"Content-Type", "text/html"},
            {"Content-Security-Policy",
             "default-src 'self'; script-src 'self' 'unsafe-inline' " + hash +
                 "; style-src 'self' 'unsafe-inline' 'nonce-18446744073709551615'; img-src "
                 "'self' data:"}};
        EXPECT_EQ(response.headers, expected) << name;
    }
}

TEST_F(ServedPages, ServedScriptHashIsTheOneRecordedForThePage) {
    for (const std::string key : {"/splash.html", "/offline.html"}) {
        const auto response = serve(std::string(ORIGIN) + key);
        // The recorded hash list is looked up under the same string as the URL path, leading slash
        // included.
        const auto recorded = context->pages.script_hashes(key);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].kind, ScriptHashKind::Script);
        // 53 is the length of the quoted source: a quote, "sha256-", 44 base64 characters for a
        // 32-byte digest, and a closing quote.
        EXPECT_EQ(recorded[0].source.size(), 53u);
        EXPECT_EQ(recorded[0].source, inline_script_hash(response.body)) << key;
    }
}

TEST_F(ServedPages, EveryResponseDrawsAFreshNonceUsedInPageAndPolicy) {
    // No nonce source is passed here, so the default one is used. The two calls must differ, and
    // each nonce must appear both in the policy and as a nonce attribute in the body.
    const auto first = serve_local_page(ORIGIN, std::string(ORIGIN) + "/splash.html", *context);
    const auto second = serve_local_page(ORIGIN, std::string(ORIGIN) + "/splash.html", *context);
    auto nonce_of = [](const LocalPageResponse& response) {
        const auto policy = header(response, "Content-Security-Policy");
        // 7 is the length of "'nonce-", so the substring runs from the first digit up to the next
        // quote.
        const auto start = policy.find("'nonce-") + 7;
        return policy.substr(start, policy.find('\'', start) - start);
    };
    ASSERT_NE(nonce_of(first), nonce_of(second));
    for (const auto* response : {&first, &second}) {
        const auto nonce = nonce_of(*response);
        EXPECT_EQ(response->body.find(STYLE_NONCE_PLACEHOLDER), std::string::npos);
        // stoull turns the policy's nonce text back into the number, so the expected body is
        // rebuilt with exactly the value this response used.
        EXPECT_EQ(response->body, expected_body("splash.html", std::stoull(nonce)));
        EXPECT_NE(response->body.find("nonce=\"" + nonce + "\""), std::string::npos);
    }
}

TEST_F(ServedPages, AllowOriginIsTheRequestingWindowsOrigin) {
    // The Allow-Origin header echoes the origin passed in, not the scheme and host of the page
    // being served.
    const auto main =
        serve_local_page("https://app.bremholt.com", "corvel://shell.localhost/offline.html",
                         *context, [] { return 1; });
    EXPECT_EQ(main.headers.front(),
              (std::pair<std::string, std::string>{"Access-Control-Allow-Origin",
                                                   "https://app.bremholt.com"}));
    const auto missing = serve_local_page("http://shell.localhost", "http://shell.localhost/nope",
                                          *context, [] { return 1; });
    // An error response puts Content-Type before Access-Control-Allow-Origin and sends no policy
    // header.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "http://shell.localhost"}};
    EXPECT_EQ(missing.headers, expected);
}

}  // namespace
