// The check's rules: which endpoint's answer counts, and which manifest entry applies here.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http_client.h"
#include "manifest.h"
#include "package_kind.h"
#include "placeholders.h"

struct FetchedBody {
    long status = 0;
    std::string body;  // only kept for 2xx statuses
};

using ManifestFetcher =
    std::function<std::expected<FetchedBody, HttpError>(const std::string& url)>;

// Tries the endpoints in order. None: a 204 said there is no update. A failed request or an
// invalid manifest is remembered (the last one wins) and the next endpoint is asked; a 2xx body
// that cannot be read or is not JSON, or an expanded endpoint that does not parse, fails at once.
[[nodiscard]] Result<std::optional<UpdateManifest>> fetch_first_manifest(
    const std::vector<std::string>& endpoints, const PlaceholderValues& values,
    const ManifestFetcher& fetch);

// "<os>-<arch>-<installer type>" (when the kind names one), then "<os>-<arch>".
std::vector<std::string> platform_keys(std::string_view os, std::string_view arch,
                                       PackageKind kind);

// The first key present in a per-platform manifest; the top level of the single form.
[[nodiscard]] Result<ManifestPlatformEntry> choose_platform_entry(
    const UpdateManifest& manifest, const std::vector<std::string>& keys);
