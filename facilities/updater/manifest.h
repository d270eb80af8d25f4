// The update manifest that the update server publishes, read strictly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"
#include "semver.h"
#include "strict_json.h"

struct ManifestPlatformEntry {
    std::string url;
    std::string signature;
};

struct UpdateManifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    // Present: the per-platform form. Absent: the single form, with url and signature set.
    std::optional<std::map<std::string, ManifestPlatformEntry>> platforms;
    std::optional<std::string> url;
    std::optional<std::string> signature;
    std::string raw_text;  // the document as received
};

// An object, or an array of exactly six elements in the order version, notes, pub_date,
// platforms, url, signature. Duplicate members of the document, of "platforms" and of its
// entries make it invalid; members of other values are not looked into.
[[nodiscard]] Result<UpdateManifest> read_update_manifest(const StrictJson& document);

// Text to manifest, for callers that do not need to tell "not JSON" from "not a manifest".
[[nodiscard]] Result<UpdateManifest> parse_update_manifest(std::string_view text);
