/*
 * Reads an update manifest from strictly parsed JSON into an UpdateManifest. read_update_manifest
 * first rejects the duplicates that matter, then maps the object or six-element array form onto
 * one set of member pointers. It then reads the version, the optional top-level fields and, when
 * present, the per-platform entries. A manifest without platforms must carry both a top-level url
 * and a signature. parse_update_manifest keeps the original text only on success.
 */
#include "manifest.h"

#include <array>

#include "rfc3339.h"
#include "url.h"

namespace {

using json = nlohmann::json;

// The document's members in the order of the array form.
struct Members {
    // Each pointer refers into the parsed document, which must outlive the Members; null means the
    // member is absent.
    const json* version = nullptr;
    const json* notes = nullptr;
    const json* pub_date = nullptr;
    const json* platforms = nullptr;
    const json* url = nullptr;
    const json* signature = nullptr;
};

Result<Members> collect_members(const json& doc) {
    Members m;
    if (doc.is_array()) {
        if (doc.size() != 6) return fail("a manifest array must have six elements");
        // Positions are fixed: element 3 is platforms and element 5 the signature, whatever their
        // types; the types are checked later.
        m = {&doc[0], &doc[1], &doc[2], &doc[3], &doc[4], &doc[5]};
        return m;
    }
    if (!doc.is_object()) return fail("a manifest must be an object or an array");
    auto member = [&doc](const char* name) -> const json* {
        auto it = doc.find(name);
        return it == doc.end() ? nullptr : &*it;
    };
    // "name" is accepted as another spelling of "version", and having both is reported as a
    // duplicate.
    if (member("version") && member("name")) return fail("duplicate member \"version\"");
    m.version = member("version") ? member("version") : member("name");
    m.notes = member("notes");
    m.pub_date = member("pub_date");
    m.platforms = member("platforms");
    m.url = member("url");
    m.signature = member("signature");
    return m;
}

bool is_present(const json* value) {
    // A JSON null is treated like an absent member.
    return value != nullptr && !value->is_null();
}

Result<std::optional<std::string>> optional_string(const json* value, std::string_view name) {
    if (!is_present(value)) return std::nullopt;
    if (!value->is_string())
        return fail("manifest member \"" + std::string(name) + "\" must be a string");
    return value->get<std::string>();
}

Result<std::string> absolute_url(const json& value, std::string_view where) {
    if (!value.is_string()) return fail(std::string(where) + " must be a string");
    auto text = value.get<std::string>();
    // The parsed URL serves only as a check; the text is returned as written.
    if (!parse_url(text)) return fail(std::string(where) + " is not an absolute URL: " + text);
    return text;
}

Result<SemVer> read_version(const json* value) {
    if (value == nullptr || !value->is_string()) return fail("manifest has no version string");
    std::string_view text = value->get_ref<const std::string&>();
    // Strips every leading "v", so "v1.2.3" and "vv1.2.3" both read as 1.2.3. An all-"v" string
    // leaves empty text for parse_semver.
    text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
    return parse_semver(text);
}

Result<ManifestPlatformEntry> read_entry(const std::string& key, const json& value) {
    if (!value.is_object()) return fail("platform entry \"" + key + "\" must be an object");
    auto url = value.find("url");
    auto signature = value.find("signature");
    // Both keys must exist; a null url or signature then fails the type checks below.
    if (url == value.end() || signature == value.end()) {
        return fail("platform entry \"" + key + "\" needs \"url\" and \"signature\"");
    }
    auto checked_url = absolute_url(*url, "the url of platform \"" + key + "\"");
    if (!checked_url) return std::unexpected(checked_url.error());
    if (!signature->is_string())
        return fail("the signature of platform \"" + key + "\" must be a string");
    return ManifestPlatformEntry{*checked_url, signature->get<std::string>()};
}

Result<std::map<std::string, ManifestPlatformEntry>> read_platforms(const json& value) {
    if (!value.is_object()) return fail("manifest member \"platforms\" must be an object");
    std::map<std::string, ManifestPlatformEntry> out;
    for (const auto& [key, entry_value] : value.items()) {
        auto entry = read_entry(key, entry_value);
        if (!entry) return std::unexpected(entry.error());
        // Any invalid entry fails the whole manifest; the map keeps the entries ordered by key.
        out.emplace(key, std::move(*entry));
    }
    return out;
}

bool is_relevant_duplicate(const JsonPath& path, const json& doc) {
    // The platforms value sits under the member "platforms" in the object form and at element "3"
    // in the array form.
    const std::string platforms_slot = doc.is_array() ? "3" : "platforms";
    // A one-component path counts only when the document is an object. Longer paths count only
    // when they start at the platforms slot and have at most three components:
    // ["platforms","linux","url"] counts, a fourth component does not.
    if (path.size() == 1) return doc.is_object();
    return path.front() == platforms_slot && path.size() <= 3;
}

Result<void> check_duplicates(const StrictJson& document) {
    for (const auto& path : document.duplicates) {
        if (is_relevant_duplicate(path, document.value)) {
            // The first relevant duplicate ends the check, and its last path component names the
            // member in the message.
            return fail("duplicate member \"" + path.back() + "\" in the manifest");
        }
    }
    return {};
}

Result<void> read_optional_fields(const Members& m, UpdateManifest& out) {
    auto notes = optional_string(m.notes, "notes");
    auto pub_date = optional_string(m.pub_date, "pub_date");
    auto signature = optional_string(m.signature, "signature");
    // All three fields are read before any is checked, and the first error in the order notes,
    // pub_date, signature is returned.
    for (const auto* r : {&notes, &pub_date, &signature}) {
        if (!*r) return std::unexpected(r->error());
    }
    // The date is checked for its format only; the text is stored unchanged.
    if (*pub_date && !is_rfc3339_date_time(**pub_date)) {
        return fail("manifest member \"pub_date\" is not an RFC 3339 date-time: " + **pub_date);
    }
    out.notes = *notes;
    out.pub_date = *pub_date;
    out.signature = *signature;
    if (is_present(m.url)) {
        auto url = absolute_url(*m.url, "manifest member \"url\"");
        if (!url) return std::unexpected(url.error());
        out.url = *url;
    }
    return {};
}

}  // namespace

Result<UpdateManifest> read_update_manifest(const StrictJson& document) {
    // Duplicates are checked before anything else, so they are reported ahead of any shape or type
    // error.
    if (auto dup = check_duplicates(document); !dup) return std::unexpected(dup.error());
    auto members = collect_members(document.value);
    if (!members) return std::unexpected(members.error());
    UpdateManifest out;
    auto version = read_version(members->version);
    // Version errors get this prefix; other errors pass through unchanged.
    if (!version) return fail("invalid manifest version: " + version.error().message);
    out.version = std::move(*version);
    if (auto fields = read_optional_fields(*members, out); !fields) {
        return std::unexpected(fields.error());
    }
    if (is_present(members->platforms)) {
        auto platforms = read_platforms(*members->platforms);
        if (!platforms) return std::unexpected(platforms.error());
        out.platforms = std::move(*platforms);
    } else if (!out.url || !out.signature) {
        return fail("manifest has neither \"platforms\" nor both \"url\" and \"signature\"");
    }
    return out;
}

Result<UpdateManifest> parse_update_manifest(std::string_view text) {
    auto document = parse_strict_json(text);
    // Every parse failure collapses into this one message.
    if (!document) return fail("the manifest is not JSON");
    auto manifest = read_update_manifest(*document);
    if (manifest) manifest->raw_text = std::string(text);
    return manifest;
}
