/*
 * Implements the update check's choice of manifest and platform entry. Endpoints are expanded,
 * parsed and fetched in order until one yields a manifest or a 204. Some failures are remembered
 * so the next endpoint can be tried; others end the check at once. Platform keys go from most to
 * least specific, and the first key present in the manifest selects the entry.
 */
#include "check.h"

#include "url.h"

namespace {

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

}  // namespace

Result<std::optional<UpdateManifest>> fetch_first_manifest(
    const std::vector<std::string>& endpoints, const PlaceholderValues& values,
    const ManifestFetcher& fetch) {
    std::optional<Error> remembered;
    for (const auto& endpoint : endpoints) {
        auto url = parse_url(expand_placeholders(endpoint, values));
        if (!url) return fail("update endpoint does not parse: " + url.error().message);
        auto response = fetch(url_href(*url));
        // Only request-level failures are remembered and skipped; a failure reading the body is
        // returned at once.
        if (!response && response.error().where == HttpFailure::Request) {
            remembered = Error{response.error().message};
            continue;
        }
        if (!response) return fail("cannot read the manifest: " + response.error().message);
        if (response->status == 204) return std::nullopt;
        // A non-2xx, non-204 status moves to the next endpoint without being remembered; with
        // endpoints A failing to connect and B answering 404, A's error is returned.
        if (!is_success(response->status)) continue;
        auto document = parse_strict_json(response->body);
        if (!document) return fail("the update server's response is not JSON");
        auto manifest = read_update_manifest(*document);
        // The raw body is kept beside the parsed manifest before the validity check.
        if (manifest) manifest->raw_text = std::move(response->body);
        if (!manifest) {
            remembered = manifest.error();
            continue;
        }
        return std::move(*manifest);
    }
    if (remembered) return std::unexpected(*remembered);
    return fail("no valid release was found");
}

std::vector<std::string> platform_keys(std::string_view os, std::string_view arch,
                                       PackageKind kind) {
    // For os "linux", arch "x86_64" and a kind named "k", the keys are "linux-x86_64-k" then
    // "linux-x86_64".
    std::string base = std::string(os) + "-" + std::string(arch);
    std::vector<std::string> keys;
    if (auto name = package_kind_name(kind)) keys.push_back(base + "-" + std::string(*name));
    keys.push_back(base);
    return keys;
}

Result<ManifestPlatformEntry> choose_platform_entry(const UpdateManifest& manifest,
                                                    const std::vector<std::string>& keys) {
    // Without a platforms map, the manifest's top-level url and signature form the entry, and the
    // keys are not consulted.
    if (!manifest.platforms) return ManifestPlatformEntry{*manifest.url, *manifest.signature};
    for (const auto& key : keys) {
        if (auto it = manifest.platforms->find(key); it != manifest.platforms->end())
            return it->second;
    }
    return fail("the manifest has no entry for this platform");
}
