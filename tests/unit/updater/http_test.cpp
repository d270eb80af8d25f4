/*
 * Runs the updater end to end against loopback servers. A global test environment builds, once per
 * run, a scratch PKI, a docroot holding a signed package and several manifests, and HTTPS, plain
 * HTTP and proxy test servers. Each UpdaterOverLoopback test sets fresh settings and an
 * environment that trust that CA, then calls updater_get and updater_check and inspects the result
 * and the request lines the servers logged. Some tests pass the offer to the download or install
 * functions to cover progress, limits, signatures, redirects and AppImage replacement. The servers
 * outlive each test, so requests are counted relative to an earlier count.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cctype>
#include <cstdlib>

#include "download.h"
#include "http_client.h"
#include "test_servers.h"
#include "test_support.h"
#include "updater.h"

namespace {

using namespace std::string_literals;

// sodium_base64_encoded_len counts the terminating NUL, which sodium_bin2base64 writes and
// pop_back drops; for 3 bytes that is 4 characters plus NUL, leaving 4.
std::string base64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

// One PKI, one update server, one proxy and one signed AppImage package for all tests.
struct Loopback {
    ScratchDir work;
    std::filesystem::path pki = work.path / "pki";
    std::filesystem::path docroot = work.path / "docroot";
    TestServer https;
    TestServer http;
    TestServer proxy;
    // pubkey and signature hold the base64 of the whole key file and signature file, not of the
    // raw key or signature bytes.
    std::string package;
    std::string pubkey;
    std::string signature;
    // Set by the global environment; every fixture test asserts on it instead of being skipped.
    bool ready = false;

    // The steps run in order: folders, package, key pair and signature, PKI, the three servers,
    // then waiting for each. The first failing step makes the whole start return false.
    bool start() {
        std::filesystem::create_directories(pki);
        std::filesystem::create_directories(docroot);
        package =
            "\x7F"
            "ELF\x02\x01\x01\x00"
            "AI\x02"s +
            std::string(300000, 'a');
        // The literal above is split after \x7F so the hex escape does not absorb the letters
        // after it, and the `s` suffix makes it a std::string, so the embedded zero byte is kept.
        // The body after the header is 300000 'a' bytes.
        write_file(docroot / "pkg.AppImage", package);
        auto d = shell_quote(docroot.string());
        // The key pair and the signature are made fresh in docroot on each run, so the signature
        // file lies beside the package under its name plus .minisig.
        if (!run_command("cd " + d +
                         " && minisign -G -W -p k.pub -s k.key >/dev/null && "
                         "minisign -S -s k.key -m pkg.AppImage -t 'corvel 0.6.0' >/dev/null")) {
            return false;
        }
        pubkey = base64(read_file(docroot / "k.pub"));
        signature = base64(read_file(docroot / "pkg.AppImage.minisig"));
        if (!make_test_pki(pki)) return false;
        // && short-circuits: once a spawn fails, later spawns and all waits are skipped.
        bool spawned = spawn_test_server(https, "https", work.path, pki, docroot) &&
                       spawn_test_server(http, "http", work.path, pki, docroot) &&
                       spawn_test_server(proxy, "proxy", work.path, pki, docroot);
        return spawned && wait_for_test_server(https) && wait_for_test_server(http) &&
               wait_for_test_server(proxy);
    }

    // The ports come from the started servers, so the addresses are only valid after start().
    std::string url(const std::string& path) const {
        return "https://localhost:" + std::to_string(https.port) + path;
    }
    std::string plain_url(const std::string& path) const {
        return "http://localhost:" + std::to_string(http.port) + path;
    }
    // An address on the HTTPS server that redirects once to `target`.
    std::string redirect_to(const std::string& target) const {
        std::string encoded;
        for (unsigned char c : target) {
            static constexpr char HEX[] = "0123456789ABCDEF";
            if (std::isalnum(c)) {
                encoded += static_cast<char>(c);
            } else {
                // c >> 4 picks the high nibble and c & 15 the low one.
                encoded += {'%', HEX[c >> 4], HEX[c & 15]};
            }
        }
        return url("/to/" + encoded);
    }

    void manifest(const std::string& name, const std::string& version, const std::string& key,
                  const std::string& package_path = "/files/pkg.AppImage") {
        // The manifest has only a version and a one-key platforms map whose entry always carries
        // the package's signature, so pointing it at any other file fails verification.
        write_file(docroot / name, R"({"version": ")" + version + R"(", "platforms": {")" + key +
                                       R"(": {"url": ")" + url(package_path) +
                                       R"(", "signature": ")" + signature + R"("}}})");
    }
};

Loopback* servers = nullptr;

struct LoopbackEnvironment : testing::Environment {
    void SetUp() override {
        // A failure here is reported by every test that needs the servers, not as a skip.
        servers = new Loopback;
        servers->ready = servers->start();
        if (!servers->ready) return;
        // The leading "v" is accepted: the offer from newer.json reports version "0.6.0".
        servers->manifest("newer.json", "v0.6.0", "linux-x86_64-appimage");
        servers->manifest("same.json", "0.5.0", "linux-x86_64");
        servers->manifest("other-platform.json", "0.6.0", "windows-x86_64");
        servers->manifest("old-other-platform.json", "0.4.0", "windows-x86_64");
        servers->manifest("linux-x86_64-appimage.json", "0.6.0", "linux-x86_64-appimage");
        // These manifests point the package at server paths whose replies the download tests
        // expect to be cut short, chunked, too large by Content-Length, or 404.
        servers->manifest("truncated-package.json", "0.6.0", "linux-x86_64",
                          "/truncated/pkg.AppImage");
        servers->manifest("chunked-package.json", "0.6.0", "linux-x86_64", "/chunked/pkg.AppImage");
        servers->manifest("huge-package.json", "0.6.0", "linux-x86_64", "/claims/2000000000");
        servers->manifest("missing-package.json", "0.6.0", "linux-x86_64", "/status/404");
        write_file(servers->docroot / "not-json.txt", "<html>not json</html>");
        write_file(servers->docroot / "no-version.json",
                   R"({"url": "https://x.test/", "signature": "s"})");
    }
    // Deleting the pointer here ends the servers after every test has run.
    void TearDown() override { delete servers; }
};

// Registration happens during static initialisation, before main runs the tests; the test
// framework takes ownership of the environment object.
testing::Environment* const loopback = testing::AddGlobalTestEnvironment(new LoopbackEnvironment);

struct UpdaterOverLoopback : testing::Test {
    ScratchDir scratch;
    UpdaterSettings settings;
    UpdaterEnv env;

    void SetUp() override {
        // A failed ASSERT in SetUp stops this test before its body runs.
        ASSERT_TRUE(servers->ready) << "the loopback servers did not start";
        settings.pubkey = servers->pubkey;
        env.current_version = parse_semver("0.5.0").value();
        env.product_name = "The Corvel";
        env.os = "linux";
        env.package_kind = PackageKind::AppImage;
        env.process_args = {"/opt/corvel/corvel"};
        env.executable_path = "/opt/corvel/corvel";
        env.temp_root = scratch.path;
        // The test CA is trusted only through this field; the untrusted-certificate test resets
        // it.
        env.ca_file_for_testing = (servers->pki / "ca.pem").string();
    }

    // check turns paths into addresses on the HTTPS server, while check_urls takes complete
    // addresses such as redirect chains.
    Result<std::optional<UpdateOffer>> check(std::vector<std::string> paths) {
        settings.endpoints.clear();
        for (const auto& p : paths) settings.endpoints.push_back(servers->url(p));
        auto client = updater_get(settings, env);
        if (!client) return std::unexpected(client.error());
        return updater_check(*client);
    }

    Result<std::optional<UpdateOffer>> check_urls(std::vector<std::string> urls) {
        settings.endpoints = std::move(urls);
        auto client = updater_get(settings, env);
        if (!client) return std::unexpected(client.error());
        return updater_check(*client);
    }

    // Counts the logged request lines that contain `part`; callers subtract an earlier count
    // because the log spans all tests.
    std::size_t requests_for(const TestServer& server, const std::string& part) const {
        std::size_t n = 0;
        for (const auto& line : server.requests()) n += line.find(part) != std::string::npos;
        return n;
    }
};

TEST_F(UpdaterOverLoopback, OffersANewerVersionWithTheCheckHeaders) {
    auto offer = check({"/files/newer.json"});
    ASSERT_TRUE(offer) << offer.error().message;
    ASSERT_TRUE(*offer);
    EXPECT_EQ((*offer)->version, "0.6.0");
    EXPECT_EQ((*offer)->download_url, servers->url("/files/pkg.AppImage"));
    EXPECT_EQ((*offer)->signature, servers->signature);
    auto requests = servers->https.requests();
    ASSERT_FALSE(requests.empty());
    // The server logs header names in lower case and in quoted form, which is the form these
    // searches use.
    EXPECT_NE(requests.back().find(R"("accept": "application/json")"), std::string::npos)
        << requests.back();
    EXPECT_NE(requests.back().find(R"("user-agent": "corvel-updater/1.0")"), std::string::npos);
}

TEST_F(UpdaterOverLoopback, JudgesEachResponse) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        enum { Offer, NoUpdate, Error } outcome;
        const char* error_part = "";
    };
    // The cases show that ten redirects are followed and eleven fail with a message containing
    // "redirect", after which the next endpoint is still tried. same.json with only the plain
    // linux key yields no update. A manifest with no entry for this platform is an error even when
    // its version is older.
    const std::vector<Case> cases = {
        {"same version", {"/files/same.json"}, Case::NoUpdate},
        {"204", {"/status/204"}, Case::NoUpdate},
        {"204 after a failed endpoint", {"/status/404", "/status/204"}, Case::NoUpdate},
        {"404 only", {"/status/404"}, Case::Error, "no valid release"},
        {"404 then manifest", {"/status/404", "/files/newer.json"}, Case::Offer},
        {"ten redirects", {"/redirect/10/newer.json"}, Case::Offer},
        {"eleven redirects", {"/redirect/11/newer.json"}, Case::Error, "redirect"},
        {"eleven redirects then manifest",
         {"/redirect/11/newer.json", "/files/newer.json"},
         Case::Offer},
        {"not JSON", {"/files/not-json.txt", "/files/newer.json"}, Case::Error, "not JSON"},
        {"no version", {"/files/no-version.json"}, Case::Error, "version"},
        {"slow body", {"/slow/newer.json"}, Case::Offer},
        {"chunked body", {"/chunked/newer.json"}, Case::Offer},
        {"no entry for this platform", {"/files/other-platform.json"}, Case::Error, "platform"},
        {"no entry, even when not newer",
         {"/files/old-other-platform.json"},
         Case::Error,
         "platform"},
    };
    for (const auto& c : cases) {
        // Each call builds a new client from the current settings.
        auto r = check(c.paths);
        switch (c.outcome) {
            case Case::Offer:
                ASSERT_TRUE(r && *r) << c.name << ": " << (r ? "no update" : r.error().message);
                break;
            case Case::NoUpdate:
                ASSERT_TRUE(r) << c.name << ": " << r.error().message;
                EXPECT_FALSE(*r) << c.name;
                break;
            case Case::Error:
                ASSERT_FALSE(r) << c.name;
                EXPECT_NE(r.error().message.find(c.error_part), std::string::npos)
                    << c.name << ": " << r.error().message;
                break;
        }
    }
}

// A redirect must not take the check off https: the plain server is never even connected to.
TEST_F(UpdaterOverLoopback, TheCheckFollowsNoRedirectAwayFromHttps) {
    const std::string plain = servers->plain_url("/files/newer.json");
    struct Case {
        const char* name;
        std::vector<std::string> endpoints;
        bool insecure_allowed;
        bool offered;
        std::size_t plain_connections;
    };
    const std::vector<Case> cases = {
        {"https to http", {servers->redirect_to(plain)}, false, false, 0},
        {"https to https to http",
         {servers->redirect_to(servers->redirect_to(plain))},
         false,
         false,
         0},
        {"refused hop, then the next endpoint",
         {servers->redirect_to(plain), servers->url("/files/newer.json")},
         false,
         true,
         0},
        {"insecure transport allowed", {servers->redirect_to(plain)}, true, true, 1},
    };
    for (const auto& c : cases) {
        settings.insecure_transport_allowed = c.insecure_allowed;
        // The plain server logs a line containing CONNECTION for each connection; the count shows
        // whether the refused hop ever reached it.
        std::size_t before = requests_for(servers->http, "CONNECTION");
        auto r = check_urls(c.endpoints);
        EXPECT_EQ(requests_for(servers->http, "CONNECTION") - before, c.plain_connections)
            << c.name;
        if (c.offered) {
            EXPECT_TRUE(r && *r) << c.name << ": " << (r ? "no update" : r.error().message);
            continue;
        }
        ASSERT_FALSE(r) << c.name;
        // The refused hop is a request error, remembered as such.
        EXPECT_NE(r.error().message.find("protocol"), std::string::npos)
            << c.name << ": " << r.error().message;
    }
}

// The package's scheme is not restricted: its bytes are held to the signature instead.
TEST_F(UpdaterOverLoopback, ThePackageMayBeRedirectedToHttp) {
    auto offer = check({"/files/newer.json"});
    ASSERT_TRUE(offer && *offer);
    UpdateOffer o = **offer;
    // The download is sent through a redirect to the plain server; exactly one GET reaches it and
    // the download still succeeds.
    o.download_url = servers->redirect_to(servers->plain_url("/files/pkg.AppImage"));
    std::size_t before = requests_for(servers->http, "GET /files/pkg.AppImage");
    // Both progress callbacks may be null.
    auto package = download_verified_package(o, nullptr, nullptr);
    ASSERT_TRUE(package) << package.error().message;
    EXPECT_EQ(requests_for(servers->http, "GET /files/pkg.AppImage") - before, 1u);
}

TEST_F(UpdaterOverLoopback, ExpandsTheEndpointFromTheSettings) {
    auto from_json = updater_settings_from_json(nlohmann::json{
        {"endpoints",
         {servers->url("/files/{{target}}-{{arch}}-{{bundle_type}}.json?v={{current_version}}")}},
        {"pubkey", servers->pubkey}});
    ASSERT_TRUE(from_json) << from_json.error().message;
    // The build metadata of this version reaches the request as "0.5.0%2Bbuild.7", and target,
    // arch and bundle type come from the environment, giving "/files/linux-x86_64-appimage.json",
    // the manifest written earlier.
    env.current_version = parse_semver("0.5.0+build.7").value();
    auto client = updater_get(*from_json, env);
    ASSERT_TRUE(client);
    auto offer = updater_check(*client);
    ASSERT_TRUE(offer && *offer) << (offer ? "no update" : offer.error().message);
    auto last = servers->https.requests().back();
    EXPECT_NE(last.find("GET /files/linux-x86_64-appimage.json?v=0.5.0%2Bbuild.7 HTTP/1.1"),
              std::string::npos)
        << last;
}

TEST_F(UpdaterOverLoopback, ExtraHeadersAreSentAndTheirAcceptWins) {
    // The configured accept header replaces the default, so "application/json" must be absent.
    // X-Channel is logged in lower case. Both headers are also sent with the package download.
    settings.headers = {{"accept", "application/vnd.corvel+json"}, {"X-Channel", "stable"}};
    auto offer = check({"/files/newer.json"});
    ASSERT_TRUE(offer && *offer);
    auto check_request = servers->https.requests().back();
    EXPECT_NE(check_request.find(R"("accept": "application/vnd.corvel+json")"), std::string::npos)
        << check_request;
    EXPECT_EQ(check_request.find("application/json"), std::string::npos) << check_request;
    EXPECT_NE(check_request.find(R"("x-channel": "stable")"), std::string::npos);
    ASSERT_TRUE(download_verified_package(**offer, nullptr, nullptr));
    auto download_request = servers->https.requests().back();
    EXPECT_NE(download_request.find(R"("accept": "application/vnd.corvel+json")"),
              std::string::npos)
        << download_request;
    EXPECT_NE(download_request.find(R"("x-channel": "stable")"), std::string::npos);
}

TEST_F(UpdaterOverLoopback, AManifestAboveTheLimitFails) {
    // max_package_bytes also bounds the manifest body: a 64-byte limit makes the check fail with
    // "too large".
    env.max_package_bytes = 64;
    auto r = check({"/chunked/newer.json"});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("too large"), std::string::npos) << r.error().message;
}

TEST_F(UpdaterOverLoopback, AnUntrustedCertificateIsARequestFailure) {
    // Without the test CA the TLS handshake fails; this is a request error, reported as such
    // instead of the "no valid release" message.
    env.ca_file_for_testing.reset();
    auto r = check({"/files/newer.json"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message.find("no valid release"), std::string::npos) << r.error().message;
}

TEST_F(UpdaterOverLoopback, TakesTheProxyFromTheEnvironmentMapOnly) {
    const std::string proxy = "http://127.0.0.1:" + std::to_string(servers->proxy.port);
    const std::string connect = "CONNECT localhost:" + std::to_string(servers->https.port);
    struct Case {
        const char* name;
        EnvMap environment;
        std::size_t connects;
    };
    const std::vector<Case> cases = {
        {"https_proxy", {{"https_proxy", proxy}}, 1},
        {"ALL_PROXY", {{"ALL_PROXY", proxy}}, 1},
        {"HTTP_PROXY is not for https", {{"HTTP_PROXY", proxy}}, 0},
        {"NO_PROXY lists the host", {{"HTTPS_PROXY", proxy}, {"NO_PROXY", "localhost"}}, 0},
        {"REQUEST_METHOD set", {{"HTTPS_PROXY", proxy}, {"REQUEST_METHOD", "GET"}}, 0},
    };
    // The process's own variables must not reach curl: they point at nothing.
    ::setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
    ::setenv("https_proxy", "http://127.0.0.1:9", 1);
    for (const auto& c : cases) {
        // Counts CONNECT lines at the proxy per case. The proxy is used for https_proxy and
        // ALL_PROXY, not for HTTP_PROXY, and not when NO_PROXY lists the host or REQUEST_METHOD is
        // set.
        std::size_t before = requests_for(servers->proxy, connect);
        // The proxy settings come only from this map, which each case replaces whole.
        env.environment = c.environment;
        auto r = check({"/files/newer.json"});
        EXPECT_TRUE(r && *r) << c.name << ": " << (r ? "" : r.error().message);
        EXPECT_EQ(requests_for(servers->proxy, connect) - before, c.connects) << c.name;
    }
    ::unsetenv("HTTPS_PROXY");
    ::unsetenv("https_proxy");
}

// Records the length and reported total of every chunk and counts the finished calls.
struct Progress {
    std::vector<std::size_t> lengths;
    std::vector<std::optional<std::uint64_t>> totals;
    int finished = 0;

    // The callbacks capture `this`, so the Progress must outlive the download that uses them.
    ChunkCallback on_chunk() {
        return [this](std::size_t length, std::optional<std::uint64_t> total) {
            lengths.push_back(length);
            totals.push_back(total);
        };
    }
    FinishedCallback on_finished() {
        return [this] { ++finished; };
    }
    std::size_t received() const {
        std::size_t sum = 0;
        for (auto n : lengths) sum += n;
        return sum;
    }
};

TEST_F(UpdaterOverLoopback, DownloadsAndVerifiesWithProgress) {
    auto offer = check({"/files/newer.json"});
    ASSERT_TRUE(offer && *offer);
    Progress progress;
    auto package = download_verified_package(**offer, progress.on_chunk(), progress.on_finished());
    ASSERT_TRUE(package) << package.error().message;
    EXPECT_EQ(package->view(), servers->package);
    // The chunk lengths add up to the exact package size, and the finished callback runs once.
    EXPECT_EQ(progress.received(), servers->package.size());
    EXPECT_EQ(progress.finished, 1);
    // When the server sends a Content-Length, every chunk reports the full package size as its
    // total.
    for (auto total : progress.totals) EXPECT_EQ(total, servers->package.size());
    auto last = servers->https.requests().back();
    EXPECT_NE(last.find(R"("accept": "application/octet-stream")"), std::string::npos) << last;
    EXPECT_NE(last.find("GET /files/pkg.AppImage"), std::string::npos) << last;
}

TEST_F(UpdaterOverLoopback, AChunkedDownloadHasNoTotal) {
    auto offer = check({"/files/chunked-package.json"});
    ASSERT_TRUE(offer && *offer);
    Progress progress;
    ASSERT_TRUE(download_verified_package(**offer, progress.on_chunk(), progress.on_finished()));
    ASSERT_FALSE(progress.totals.empty());
    // A chunked reply has no length, so every total is empty.
    for (auto total : progress.totals) EXPECT_EQ(total, std::nullopt);
}

TEST_F(UpdaterOverLoopback, DownloadFailures) {
    struct Case {
        const char* name;
        const char* manifest;
        std::uint64_t limit;
        std::function<void(UpdateOffer&)> change;
        const char* error_part;
    };
    const std::vector<Case> cases = {
        {"404", "/files/missing-package.json", UPDATE_MAX_PACKAGE_BYTES, [](UpdateOffer&) {},
         "404"},
        {"truncated body", "/files/truncated-package.json", UPDATE_MAX_PACKAGE_BYTES,
         [](UpdateOffer&) {}, "download failed"},
        {"Content-Length above the limit", "/files/huge-package.json", UPDATE_MAX_PACKAGE_BYTES,
         [](UpdateOffer&) {}, "larger"},
        {"chunked body above the limit", "/files/chunked-package.json", 100000, [](UpdateOffer&) {},
         "larger"},
        {"signature of another file", "/files/newer.json", UPDATE_MAX_PACKAGE_BYTES,
         [](UpdateOffer& o) { o.download_url = servers->url("/files/newer.json"); },
         "does not verify"},
    };
    for (const auto& c : cases) {
        auto offer = check({c.manifest});
        ASSERT_TRUE(offer && *offer) << c.name;
        UpdateOffer o = **offer;
        // The limit is set on the offer's own copy of the environment, which the download reads.
        o.env.max_package_bytes = c.limit;
        c.change(o);
        Progress progress;
        auto r = download_verified_package(o, progress.on_chunk(), progress.on_finished());
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.error().message.find(c.error_part), std::string::npos)
            << c.name << ": " << r.error().message;
    }
}

TEST_F(UpdaterOverLoopback, ABadSignatureCostsNoDownload) {
    auto offer = check({"/files/newer.json"});
    ASSERT_TRUE(offer && *offer);
    UpdateOffer o = **offer;
    // A signature that is not valid base64 fails before any package request is made, and nothing
    // is left in temp_root.
    o.signature = "not base64!";
    std::size_t before = requests_for(servers->https, "pkg.AppImage");
    EXPECT_FALSE(updater_download_and_install(o, nullptr, nullptr));
    EXPECT_EQ(requests_for(servers->https, "pkg.AppImage"), before);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path));
}

TEST_F(UpdaterOverLoopback, ReplacesTheRunningAppImage) {
    // This imitates a running AppImage: APPIMAGE names the file, APPDIR the mount, and the
    // executable lies inside the mount. The install must return normally and overwrite the
    // AppImage file with the new package.
    auto appimage = scratch.path / "Corvel.AppImage";
    write_file(appimage, "old");
    auto mount = scratch.path / ".mount_Corvel";
    std::filesystem::create_directories(mount);
    write_file(mount / "corvel", "program");
    env.executable_path = mount / "corvel";
    env.environment = {{"APPIMAGE", appimage.string()}, {"APPDIR", mount.string()}};
    env.hooks.exit_process = [](int) { ADD_FAILURE() << "the Linux install returns normally"; };
    auto offer = check({"/files/newer.json"});
    ASSERT_TRUE(offer && *offer);
    auto r = updater_download_and_install(**offer, nullptr, nullptr);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(read_file(appimage), servers->package);
}

TEST_F(UpdaterOverLoopback, OtherPackagesCannotBeInstalledOnLinux) {
    write_file(servers->docroot / "setup.exe", "MZ" + std::string(1000, 'x'));
    // The file is signed with the same key, so its signature is valid; the install is refused for
    // its kind, not for its signature.
    ASSERT_TRUE(run_command("cd " + shell_quote(servers->docroot.string()) +
                            " && minisign -S -s k.key -m setup.exe >/dev/null"));
    auto offer = check({"/files/newer.json"});
    ASSERT_TRUE(offer && *offer);
    UpdateOffer o = **offer;
    o.download_url = servers->url("/files/setup.exe");
    o.signature = base64(read_file(servers->docroot / "setup.exe.minisig"));
    auto r = updater_download_and_install(o, nullptr, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "this package kind cannot be installed on Linux");
}

TEST(UpdaterGet, NeedsAnEndpointAndTheProgramPath) {
    UpdaterSettings settings;
    UpdaterEnv env;
    env.executable_path = "/opt/corvel/corvel";
    // updater_get needs at least one endpoint, a non-empty program path, and a program path with a
    // parent folder: "corvel" alone has none.
    EXPECT_FALSE(updater_get(settings, env)) << "no endpoint";
    settings.endpoints = {"https://u.test/latest.json"};
    EXPECT_TRUE(updater_get(settings, env));
    env.executable_path.clear();
    EXPECT_FALSE(updater_get(settings, env)) << "no program path";
    env.executable_path = "corvel";
    EXPECT_FALSE(updater_get(settings, env)) << "no folder";
}

TEST(UpdaterEnvironment, ComesFromThisProcess) {
    ::setenv("CORVEL_UPDATER_TEST_VARIABLE", "a=b", 1);
    auto env =
        updater_env_for_this_process("The Corvel", parse_semver("0.5.0").value(), {"p", "x"}, {});
    ASSERT_TRUE(env) << env.error().message;
    // A value that contains '=' is kept whole, as "a=b".
    EXPECT_EQ(env->environment.at("CORVEL_UPDATER_TEST_VARIABLE"), "a=b");
    EXPECT_TRUE(env->executable_path.is_absolute());
    EXPECT_EQ(env->os, "linux");
    // A build run outside an AppImage reports an Unknown package kind and no test CA file.
    EXPECT_EQ(env->package_kind, PackageKind::Unknown) << "a plain build is no AppImage";
    EXPECT_FALSE(env->ca_file_for_testing);
    ::unsetenv("CORVEL_UPDATER_TEST_VARIABLE");
}

}  // namespace
