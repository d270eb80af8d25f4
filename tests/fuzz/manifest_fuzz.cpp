// The update manifest reader on arbitrary server responses, against a second reading of the
// document. The model says, from the document's JSON tree and the member names it gives twice,
// whether it is a valid manifest (an object, or an array of six; a semantic version after any
// leading "v"s; strings or null where strings go; an RFC 3339 pub_date; absolute URLs; the
// per-platform form or a url and signature; no name twice at the top, in "platforms" or in
// its entries): the reader must accept exactly the valid ones. Of an accepted manifest: its
// version prints as the document's version text without the "v"s and parses back to itself;
// every key the document names chooses that key's entry, a key it does not name chooses none,
// and for every system, processor and package kind the entry chosen is the first of its keys
// the document names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "manifest.h"
#include "package_kind.h"
#include "rfc3339.h"
#include "url.h"

namespace {

using nlohmann::json;

[[noreturn]] void finding(std::string_view what) {
    std::fprintf(stderr, "manifest_fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

// Member names given twice, each as its path from the root (array elements by index).
struct Duplicates final : nlohmann::json_sax<json> {
    struct Frame {
        bool array = false;
        std::size_t index = 0;
        std::string key;
        std::set<std::string> names;
    };
    std::vector<Frame> frames;
    std::vector<std::vector<std::string>> paths;

    std::vector<std::string> path() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            const Frame& f = frames[i];
            out.push_back(f.array ? std::to_string(f.index) : f.key);
        }
        return out;
    }
    bool value() {
        if (!frames.empty() && frames.back().array) ++frames.back().index;
        return true;
    }
    bool open(bool array) {
        frames.push_back({array, 0, {}, {}});
        return true;
    }
    bool close() {
        frames.pop_back();
        return value();
    }
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        Frame& f = frames.back();
        f.key = name;
        if (!f.names.insert(name).second) {
            frames.push_back({});  // path() leaves out the last frame
            auto where = path();
            frames.pop_back();
            paths.push_back(where);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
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
    std::string text = version.get<std::string>();
    std::size_t first = text.find_first_not_of('v');
    return first == std::string::npos ? std::string() : text.substr(first);
}

bool string_or_null(const json& value) {
    return value.is_null() || value.is_string();
}

bool absolute(const json& value) {
    return value.is_string() && parse_url(value.get<std::string>()).has_value();
}

bool valid_entry(const json& entry) {
    return entry.is_object() && entry.contains("url") && absolute(entry["url"]) &&
           entry.contains("signature") && entry["signature"].is_string();
}

// Why the model refuses the document, or "" when it is a valid manifest.
std::string refusal(const json& document, const Duplicates& duplicates) {
    if (!document.is_object() && !(document.is_array() && document.size() == 6))
        return "neither an object nor an array of six";
    std::string platforms_slot = document.is_array() ? "3" : "platforms";
    for (const auto& path : duplicates.paths) {
        if ((path.size() == 1 && document.is_object()) ||
            (path.size() >= 2 && path.size() <= 3 && path.front() == platforms_slot))
            return "a member given twice";
    }
    if (document.is_object() && document.contains("version") && document.contains("name"))
        return "both version and name";
    json version = member(document, "version");
    if (version.is_null() && document.is_object()) version = member(document, "name");
    if (!version.is_string() || !parse_semver(version_text(document))) return "no version";
    for (const char* name : {"notes", "pub_date", "signature", "url"}) {
        if (!string_or_null(member(document, name))) return std::string(name) + " not a string";
    }
    json date = member(document, "pub_date");
    if (date.is_string() && !is_rfc3339_date_time(date.get<std::string>())) return "a bad date";
    json url = member(document, "url");
    if (!url.is_null() && !absolute(url)) return "url not absolute";
    json platforms = member(document, "platforms");
    if (platforms.is_null()) {
        if (!url.is_string() || !member(document, "signature").is_string())
            return "no platforms and no url and signature";
        return "";
    }
    if (!platforms.is_object()) return "platforms not an object";
    for (const auto& [key, entry] : platforms.items()) {
        if (!valid_entry(entry)) return "the entry " + key + " is not a url and signature";
    }
    return "";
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

std::optional<ManifestPlatformEntry> named_entry(const json& document,
                                                 const std::vector<std::string>& keys) {
    json platforms = member(document, "platforms");
    if (platforms.is_null()) {
        return ManifestPlatformEntry{member(document, "url").get<std::string>(),
                                     member(document, "signature").get<std::string>()};
    }
    for (const auto& key : keys) {
        if (!platforms.contains(key)) continue;
        return ManifestPlatformEntry{platforms[key]["url"].get<std::string>(),
                                     platforms[key]["signature"].get<std::string>()};
    }
    return std::nullopt;
}

void check_choice(const UpdateManifest& manifest, const json& document,
                  const std::vector<std::string>& keys) {
    auto expected = named_entry(document, keys);
    auto chosen = choose_platform_entry(manifest, keys);
    if (chosen.has_value() != expected.has_value())
        finding("an entry chosen where the document names none, or the other way round, for " +
                keys.front());
    if (chosen && (chosen->url != expected->url || chosen->signature != expected->signature))
        finding("the entry chosen is not the one the document names for " + keys.front());
}

void check_platforms(const UpdateManifest& manifest, const json& document) {
    json platforms = member(document, "platforms");
    if (platforms.is_object()) {
        for (const auto& [key, entry] : platforms.items()) check_choice(manifest, document, {key});
    }
    check_choice(manifest, document, {"not-a-platform-key"});
    const std::vector<std::pair<PackageKind, std::string>> kinds = {
        {PackageKind::Deb, "-deb"},           {PackageKind::Rpm, "-rpm"},
        {PackageKind::AppImage, "-appimage"}, {PackageKind::Msi, "-msi"},
        {PackageKind::Nsis, "-nsis"},         {PackageKind::Unknown, ""}};
    for (const char* os : {"windows", "linux", "darwin"}) {
        for (const char* arch : {"x86_64", "aarch64", "i686", "armv7"}) {
            std::string base = std::string(os) + "-" + arch;
            for (const auto& [kind, suffix] : kinds) {
                auto keys = platform_keys(os, arch, kind);
                std::vector<std::string> want = {base};
                if (!suffix.empty()) want.insert(want.begin(), base + suffix);
                if (keys != want) finding("other platform keys for " + base + suffix);
                check_choice(manifest, document, keys);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto manifest = parse_update_manifest(text);
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        if (manifest) finding("accepted a text that is not JSON");
        return 0;
    }
    Duplicates duplicates;
    json::sax_parse(text.begin(), text.end(), &duplicates);
    std::string why = refusal(document, duplicates);
    if (manifest && !why.empty()) finding("accepted a manifest the model refuses: " + why);
    if (!manifest && why.empty()) finding("refused a valid manifest: " + manifest.error().message);
    if (!manifest) return 0;
    check_version(*manifest, document);
    check_platforms(*manifest, document);
    return 0;
}
