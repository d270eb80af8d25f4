/*
 * Builds the updater's HTTP request from its settings and environment. It adds an Accept header
 * only when the settings' headers hold none under any letter case.
 */
#include "updater_request.h"

#include <algorithm>
#include <cctype>

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

HttpRequest updater_request(const UpdaterSettings& settings, const UpdaterEnv& env, std::string url,
                            std::string_view accept) {
    HttpRequest request{std::move(url), settings.headers, std::string(UPDATER_USER_AGENT),
                        settings.tls,   env.environment,  env.ca_file_for_testing};
    // The match ignores case, so a configured "accept" header stops the default from being added.
    // The configured header keeps its place; the default goes last.
    bool has_accept = std::ranges::any_of(
        request.headers, [](const auto& h) { return same_name(h.first, "Accept"); });
    if (!has_accept) request.headers.emplace_back("Accept", accept);
    return request;
}
