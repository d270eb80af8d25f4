/*
 * Turns settings and environment into a client and asks the endpoints for a newer version.
 * updater_get only validates its inputs. updater_check fetches the first manifest through
 * manifest_fetcher, using the placeholder values built from the environment. It then picks the
 * entry for this platform and returns an offer only when the manifest's version compares above the
 * running one. The fetcher holds the client by reference, so it is used only within updater_check.
 */
#include "updater.h"

#include "check.h"
#include "updater_request.h"

namespace {

bool is_success(long status) {
    // Any 2xx status, 200 to 299 inclusive, counts as success.
    return status >= 200 && status <= 299;
}

ManifestFetcher manifest_fetcher(const UpdateClient& client) {
    return [&client](const std::string& url) -> std::expected<FetchedBody, HttpError> {
        HttpRequest request = updater_request(client.settings, client.env, url, "application/json");
        // The endpoints had to be https; a redirect must not lead the check anywhere else.
        if (!client.settings.insecure_transport_allowed)
            request.schemes = AllowedSchemes::HttpsOnly;
        FetchedBody fetched;
        const std::uint64_t limit = client.env.max_package_bytes;
        // Only the status is kept; the announced length is ignored.
        auto on_head = [&fetched](long status, std::optional<std::uint64_t>) -> Result<void> {
            fetched.status = status;
            return {};
        };
        auto on_chunk = [&fetched, limit](std::string_view chunk) -> Result<void> {
            // A body of a non-success response is dropped, not stored.
            if (!is_success(fetched.status)) return {};
            if (fetched.body.size() + chunk.size() > limit)
                return fail("the manifest is too large");
            fetched.body += chunk;
            return {};
        };
        auto status = http_get(request, on_head, on_chunk);
        // A broken body matters only where the body is read.
        if (!status && status.error().where == HttpFailure::Body &&
            (!is_success(fetched.status) || fetched.status == 204)) {
            // The call still counts as fetched here, with the status and an empty body.
            return FetchedBody{fetched.status, {}};
        }
        if (!status) return std::unexpected(status.error());
        return fetched;
    };
}

PlaceholderValues placeholder_values(const UpdaterEnv& env) {
    auto kind = package_kind_name(env.package_kind);
    // The values follow the order of PlaceholderValues: version, target (the OS), arch and bundle
    // type.
    return {percent_encode_version(semver_text(env.current_version)), env.os, env.arch,
            kind ? std::string(*kind) : std::string("unknown")};
}

}  // namespace

Result<UpdateClient> updater_get(UpdaterSettings settings, UpdaterEnv env) {
    if (settings.endpoints.empty()) return fail("no update endpoint is configured");
    // A bare file name has no parent, so it is rejected like an empty path.
    if (env.executable_path.empty() || !env.executable_path.has_parent_path()) {
        return fail("the program's own path is unknown");
    }
    return UpdateClient{std::move(settings), std::move(env)};
}

Result<std::optional<UpdateOffer>> updater_check(const UpdateClient& client) {
    const auto& env = client.env;
    auto manifest = fetch_first_manifest(client.settings.endpoints, placeholder_values(env),
                                         manifest_fetcher(client));
    if (!manifest) return std::unexpected(manifest.error());
    // An empty result from the fetch also means there is no offer.
    if (!*manifest) return std::nullopt;
    const UpdateManifest& m = **manifest;
    // The entry is chosen before the version comparison, so a manifest without this platform is an
    // error even when it offers nothing newer.
    auto entry = choose_platform_entry(m, platform_keys(env.os, env.arch, env.package_kind));
    if (!entry) return std::unexpected(entry.error());
    // A comparison result of zero or below gives no offer.
    if (semver_compare(m.version, env.current_version) <= 0) return std::nullopt;
    return UpdateOffer{
        semver_text(m.version), entry->url, entry->signature, m.pub_date, m.notes, m.raw_text,
        client.settings,        env};
}
