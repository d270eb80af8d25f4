/*
 * Checks the facility's JSON shape step by step and fails with one message for a missing object,
 * non-array schemes or a non-string element. An empty schemes array is accepted.
 */
#include "link_settings.h"

Result<LinkSettings> parse_link_settings(const nlohmann::json& value) {
    auto bad = [] { return fail("deep-link settings must be {\"desktop\":{\"schemes\":[...]}}"); };
    if (!value.is_object()) return bad();
    auto desktop = value.find("desktop");
    if (desktop == value.end() || !desktop->is_object()) return bad();
    auto schemes = desktop->find("schemes");
    if (schemes == desktop->end() || !schemes->is_array()) return bad();
    LinkSettings settings;
    for (const auto& scheme : *schemes) {
        if (!scheme.is_string()) return bad();
        settings.schemes.push_back(scheme.get<std::string>());
    }
    return settings;
}
