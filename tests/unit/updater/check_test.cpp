/*
 * Tests fetch_first_manifest, which walks a list of update endpoints through an injected fetcher,
 * and the helpers that choose a platform entry in a manifest. FakeServer answers the i-th request
 * with the i-th scripted reply and records each URL asked. Each case therefore checks both the
 * outcome (a manifest, no update, or an error whose message contains a given part) and how many
 * endpoints were tried before the walk stopped. Further tests cover placeholder expansion in
 * endpoints, the early failure of an expanded endpoint that does not parse, and the order in which
 * platform keys are tried.
 */
#include "check.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

// The cases that expect a manifest check for its version text, "0.6.0".
const std::string VALID = R"({"version": "0.6.0", "url": "https://dl.test/p", "signature": "s"})";
// The fields are, in order, current version, target, arch and bundle type, as the expansion test
// shows.
const PlaceholderValues VALUES{"0.5.0", "windows", "x86_64", "nsis"};

using Reply = std::expected<FetchedBody, HttpError>;

// Any status, including 404 or 500, is a successful fetch carrying that status; the fetch-level
// failures are the two helpers below.
Reply ok(long status, std::string body = "") {
    return FetchedBody{status, std::move(body)};
}
// A request error lets the walk go on to the next endpoint and is remembered, while a body error
// on a 2xx reply ends the walk at once, as the table shows.
Reply request_error(std::string message) {
    return std::unexpected(HttpError{HttpFailure::Request, std::move(message)});
}
Reply body_error() {
    return std::unexpected(HttpError{HttpFailure::Body, "connection reset"});
}

// Endpoint i answers replies[i]; the URLs asked are recorded.
struct FakeServer {
    std::vector<Reply> replies;
    std::vector<std::string> asked;

    // The lambda captures `this`, so the FakeServer must outlive the fetcher it returns.
    ManifestFetcher fetcher() {
        return [this](const std::string& url) {
            asked.push_back(url);
            // at() throws if the walk asks for more endpoints than there are scripted replies,
            // which fails the test instead of reading past the end.
            return replies.at(asked.size() - 1);
        };
    }
};

std::vector<std::string> endpoints(std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back("https://e" + std::to_string(i) + ".test/m");
    return out;
}

enum class Outcome { Manifest, NoUpdate, Error };

// The default empty error_part matches any message, because find("") returns 0.
struct Case {
    const char* name;
    std::vector<Reply> replies;
    Outcome outcome;
    std::size_t endpoints_asked;
    const char* error_part = "";
};

TEST(CheckOutcomes, FollowTheTableForEachEndpoint) {
    const std::string invalid = R"({"url": "https://dl.test/p"})";
    // The table's rules: a valid 2xx manifest ends the walk. 204 ends it with no update, even
    // after a remembered error. 3xx, 404 and 500 move on. Request errors and invalid manifests are
    // remembered, with the latest winning, and a valid manifest forgets them. A non-JSON or
    // unreadable 2xx body fails at once. If nothing is remembered, the error is "no valid
    // release".
    const std::vector<Case> cases = {
        {"valid manifest", {ok(200, VALID)}, Outcome::Manifest, 1},
        {"any 2xx body", {ok(203, VALID)}, Outcome::Manifest, 1},
        {"204 ends at once", {ok(204), ok(200, VALID)}, Outcome::NoUpdate, 1},
        {"204 drops a remembered error", {request_error("refused"), ok(204)}, Outcome::NoUpdate, 2},
        {"404 alone: no valid release", {ok(404)}, Outcome::Error, 1, "no valid release"},
        {"404 then valid", {ok(404), ok(200, VALID)}, Outcome::Manifest, 2},
        {"404 keeps a remembered error",
         {request_error("refused"), ok(404)},
         Outcome::Error,
         2,
         "refused"},
        {"request failure then valid",
         {request_error("tls"), ok(200, VALID)},
         Outcome::Manifest,
         2},
        {"last remembered error wins",
         {request_error("first"), request_error("second")},
         Outcome::Error,
         2,
         "second"},
        {"invalid manifest remembered", {ok(200, invalid), ok(404)}, Outcome::Error, 2, "version"},
        {"invalid manifest replaced by request error",
         {ok(200, invalid), request_error("dns")},
         Outcome::Error,
         2,
         "dns"},
        {"valid forgets remembered", {ok(200, invalid), ok(200, VALID)}, Outcome::Manifest, 2},
        {"no further endpoint after valid", {ok(200, VALID), ok(204)}, Outcome::Manifest, 1},
        {"not JSON fails at once",
         {ok(200, "<html>"), ok(200, VALID)},
         Outcome::Error,
         1,
         "not JSON"},
        {"empty 200 body is not JSON",
         {ok(200, ""), ok(200, VALID)},
         Outcome::Error,
         1,
         "not JSON"},
        {"unreadable 2xx body fails at once",
         {body_error(), ok(200, VALID)},
         Outcome::Error,
         1,
         "cannot read"},
        {"3xx that was not followed", {ok(304), ok(200, VALID)}, Outcome::Manifest, 2},
        {"500", {ok(500)}, Outcome::Error, 1, "no valid release"},
    };
    for (const auto& c : cases) {
        // Each case gets a new server, so `asked` counts only that case's requests.
        FakeServer server{c.replies, {}};
        auto result = fetch_first_manifest(endpoints(c.replies.size()), VALUES, server.fetcher());
        EXPECT_EQ(server.asked.size(), c.endpoints_asked) << c.name;
        switch (c.outcome) {
            case Outcome::Manifest:
                // The result holds an optional manifest inside an expected value; a manifest needs
                // both levels filled.
                ASSERT_TRUE(result && *result) << c.name;
                EXPECT_EQ(semver_text((*result)->version), "0.6.0") << c.name;
                break;
            case Outcome::NoUpdate:
                ASSERT_TRUE(result) << c.name;
                // Success with an empty optional means no update.
                EXPECT_FALSE(*result) << c.name;
                break;
            case Outcome::Error:
                ASSERT_FALSE(result) << c.name;
                EXPECT_NE(result.error().message.find(c.error_part), std::string::npos)
                    << c.name << ": " << result.error().message;
                break;
        }
    }
}

TEST(CheckOutcomes, ExpandsThePlaceholdersOfTheNormalisedEndpoint) {
    FakeServer server{{ok(204)}, {}};
    auto r = fetch_first_manifest({"https://u.test/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/"
                                   "%7B%7Bcurrent_version%7D%7D?b={{bundle_type}}"},
                                  PlaceholderValues{"0.5.0%2B1", "windows", "x86_64", "nsis"},
                                  server.fetcher());
    ASSERT_TRUE(r);
    EXPECT_EQ(server.asked,
              (std::vector<std::string>{"https://u.test/windows-x86_64/0.5.0%2B1?b=nsis"}));
}

TEST(CheckOutcomes, AnExpandedEndpointThatDoesNotParseFailsAtOnce) {
    FakeServer server{{ok(200, VALID)}, {}};
    // {{arch}} in the port position expands to "x86_64", which is no port, so the whole call fails
    // before any fetch, even though the second endpoint is well formed.
    auto r = fetch_first_manifest({"https://u.test:{{arch}}/m", "https://ok.test/"},
                                  PlaceholderValues{"0.5.0", "windows", "x86_64", "nsis"},
                                  server.fetcher());
    EXPECT_FALSE(r);
    EXPECT_TRUE(server.asked.empty());
}

TEST(PlatformChoice, TriesTheInstallerKeyThenThePlainKey) {
    // The installer-specific key comes first, then the plain one; for PackageKind::Unknown only
    // the plain key is tried.
    EXPECT_EQ(platform_keys("windows", "x86_64", PackageKind::Nsis),
              (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
    EXPECT_EQ(platform_keys("linux", "x86_64", PackageKind::AppImage),
              (std::vector<std::string>{"linux-x86_64-appimage", "linux-x86_64"}));
    EXPECT_EQ(platform_keys("linux", "x86_64", PackageKind::Unknown),
              (std::vector<std::string>{"linux-x86_64"}));
}

TEST(PlatformChoice, PicksTheFirstPresentKey) {
    auto entry = [](const char* key, const char* url) {
        return std::string("\"") + key + R"(": {"url": ")" + url + R"(", "signature": "s"})";
    };
    auto manifest = [](const std::string& platforms) {
        return parse_update_manifest(
                   R"({"version": "0.6.0", "url": "https://top.test/", "signature": "t", "platforms": {)" +
                   platforms + "}}")
            .value();
    };
    const auto keys = platform_keys("windows", "x86_64", PackageKind::Nsis);
    // The nsis entry is listed second in the JSON, yet it is chosen, because the order of `keys`
    // decides, not the order in the manifest.
    auto both = manifest(entry("windows-x86_64", "https://plain.test/") + "," +
                         entry("windows-x86_64-nsis", "https://nsis.test/"));
    EXPECT_EQ(choose_platform_entry(both, keys)->url, "https://nsis.test/");
    auto plain = manifest(entry("windows-x86_64", "https://plain.test/"));
    EXPECT_EQ(choose_platform_entry(plain, keys)->url, "https://plain.test/");
    auto other = manifest(entry("linux-x86_64", "https://linux.test/"));
    EXPECT_FALSE(choose_platform_entry(other, keys));
    auto single = parse_update_manifest(
                      R"({"version": "0.6.0", "url": "https://top.test/", "signature": "t"})")
                      .value();
    // Without a platforms object, the manifest's top-level url and signature serve as the entry,
    // so the signature is "t".
    EXPECT_EQ(choose_platform_entry(single, keys)->signature, "t");
}

}  // namespace
