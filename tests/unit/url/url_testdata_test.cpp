// The URL standard's shared test data, run as one table each.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "url.h"
#include "wine_known_failures.h"

namespace {

using nlohmann::json;

json load(const std::string& name) {
    std::ifstream in(std::string(CORVEL_SHARED_DIR) + "/fixtures/url/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

std::string with_prefix(std::string_view prefix, const std::optional<std::string>& value) {
    if (!value || value->empty()) return "";
    return std::string(prefix) + *value;
}

std::string port_text(const Url& url) {
    return url.port ? std::to_string(*url.port) : "";
}

// The components as the test data names them (the URL API's getters).
std::map<std::string, std::string> components(const Url& url) {
    std::string hostname = url.host.value_or("");
    std::string port = port_text(url);
    return {
        {"href", url_href(url)},
        {"protocol", url.scheme + ":"},
        {"username", url.username},
        {"password", url.password},
        {"host", port.empty() ? hostname : hostname + ":" + port},
        {"hostname", hostname},
        {"port", port},
        {"pathname", url.path},
        {"search", with_prefix("?", url.query)},
        {"hash", with_prefix("#", url.fragment)},
        {"origin", url_origin(url)},
    };
}

// A case's base; none when the case has none or a null one. (operator[] on a const object
// is undefined for a missing key.)
std::optional<std::string> base_of(const json& c) {
    auto base = c.find("base");
    if (base == c.end() || !base->is_string()) return std::nullopt;
    return base->get<std::string>();
}

// Empty when the case passes, else what differs.
std::string check_case(const json& c) {
    std::optional<Url> base;
    if (std::optional<std::string> base_text = base_of(c)) {
        Result<Url> parsed = parse_url(*base_text);
        if (!parsed) return c.contains("failure") ? "" : "base does not parse";
        base = *parsed;
    }
    std::string input = c.at("input").get<std::string>();
    Result<Url> url = base ? parse_url(input, *base) : parse_url(input);
    if (c.contains("failure")) return url ? "parsed as " + url_href(*url) : "";
    if (!url) return "failed: " + url.error().message;
    std::string diff;
    for (const auto& [name, value] : components(*url)) {
        if (!c.contains(name)) continue;
        std::string want = c.at(name).get<std::string>();
        if (value != want) diff += name + " is \"" + value + "\", want \"" + want + "\"; ";
    }
    return diff;
}

TEST(UrlTestData, EveryCaseOfTheSharedTestDataPasses) {
    json cases = load("urltestdata.json");
    ASSERT_TRUE(cases.is_array());
    ASSERT_FALSE(cases.empty());
    for (const json& c : cases) {
        if (!c.is_object()) continue;
        std::string input = c.at("input").get<std::string>();
        EXPECT_EQ(check_case(c), "")
            << "input \"" << input << "\" base \"" << base_of(c).value_or("(none)") << "\"";
    }
}

TEST(UrlTestData, EveryHostOfTheToAsciiDataPasses) {
    json cases = load("toascii.json");
    ASSERT_TRUE(cases.is_array());
    for (const json& c : cases) {
        if (!c.is_object()) continue;
        std::string input = c.at("input").get<std::string>();
        Result<Url> url = parse_url("https://" + input + "/x");
        const json& output = c.at("output");
        bool passes =
            output.is_null() ? !url.has_value() : url && url->host == output.get<std::string>();
        if (auto known = wine_known_host_failures().find(input);
            known != wine_known_host_failures().end()) {
            EXPECT_FALSE(passes) << "now passes, drop it from the list: " << known->second;
            continue;
        }
        EXPECT_TRUE(passes) << "input \"" << input << "\" gave "
                            << (url ? url->host.value_or("(no host)")
                                    : "failure: " + url.error().message);
    }
}

}  // namespace
