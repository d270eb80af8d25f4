// The update manifest reader on arbitrary server responses. Of an accepted manifest: its version
// prints and parses again to the same version, and the printed text is the document's version
// text without its leading "v"s; for each platform below, the entry chosen is the URL and
// signature that the document names for it (an absolute URL), and a document that names none
// for it is refused. The document is read a second time, plainly, as the model.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "manifest.h"
#include "url.h"

namespace {

using nlohmann::json;

[[noreturn]] void finding(std::string_view what) {
    std::fprintf(stderr, "manifest_fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

struct Platform {
    const char* os;
    PackageKind kind;
    std::vector<std::string> keys;  // in the order they are tried
};

const std::vector<Platform> PLATFORMS = {
    {"windows", PackageKind::Nsis, {"windows-x86_64-nsis", "windows-x86_64"}},
    {"windows", PackageKind::Msi, {"windows-x86_64-msi", "windows-x86_64"}},
    {"linux", PackageKind::AppImage, {"linux-x86_64-appimage", "linux-x86_64"}},
    {"linux", PackageKind::Unknown, {"linux-x86_64"}},
};

// The members of either form, by name; null for one that is absent.
json member(const json& document, const char* name) {
    static const std::vector<std::string> order = {"version",   "notes", "pub_date",
                                                   "platforms", "url",   "signature"};
    if (document.is_array()) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == name) return document.at(i);
        }
        return nullptr;
    }
    return document.contains(name) ? document[name] : json(nullptr);
}

std::string version_text(const json& document) {
    json version = member(document, "version");
    if (version.is_null()) version = member(document, "name");
    if (!version.is_string()) finding("accepted without a version string");
    std::string text = version.get<std::string>();
    std::size_t first = text.find_first_not_of('v');
    return first == std::string::npos ? std::string() : text.substr(first);
}

void check_version(const UpdateManifest& manifest, const json& document) {
    std::string printed = semver_text(manifest.version);
    if (printed != version_text(document)) finding("the version prints as " + printed);
    auto again = parse_semver(printed);
    if (!again || semver_compare(*again, manifest.version) != 0 ||
        again->pre_release != manifest.version.pre_release ||
        again->build != manifest.version.build) {
        finding("the version " + printed + " does not parse back to itself");
    }
}

std::optional<ManifestPlatformEntry> named_entry(const json& document, const Platform& platform) {
    json platforms = member(document, "platforms");
    if (platforms.is_null()) {
        if (!member(document, "url").is_string() || !member(document, "signature").is_string())
            finding("accepted a single form without its url and signature");
        return ManifestPlatformEntry{member(document, "url").get<std::string>(),
                                     member(document, "signature").get<std::string>()};
    }
    for (const auto& key : platform.keys) {
        if (!platforms.contains(key)) continue;
        const json& e = platforms[key];
        if (!e.contains("url") || !e["url"].is_string() || !e.contains("signature") ||
            !e["signature"].is_string()) {
            finding("accepted the platform entry " + key + " without its url and signature");
        }
        return ManifestPlatformEntry{e["url"].get<std::string>(),
                                     e["signature"].get<std::string>()};
    }
    return std::nullopt;
}

void check_platforms(const UpdateManifest& manifest, const json& document) {
    for (const auto& platform : PLATFORMS) {
        auto keys = platform_keys(platform.os, "x86_64", platform.kind);
        if (keys != platform.keys) finding(std::string("other platform keys for ") + platform.os);
        auto expected = named_entry(document, platform);
        auto chosen = choose_platform_entry(manifest, keys);
        if (chosen.has_value() != expected.has_value())
            finding("an entry chosen where the document names none, or the other way round");
        if (!chosen) continue;
        if (chosen->url != expected->url || chosen->signature != expected->signature)
            finding("the entry chosen is not the one the document names for " + keys.front());
        if (!parse_url(chosen->url)) finding("the chosen url is not absolute: " + chosen->url);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto manifest = parse_update_manifest(text);
    if (!manifest) return 0;
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) finding("accepted a text that is not JSON");
    if (document.is_array() && document.size() != 6) finding("accepted an array of another size");
    check_version(*manifest, document);
    check_platforms(*manifest, document);
    return 0;
}
