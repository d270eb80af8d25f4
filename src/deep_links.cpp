#include "deep_links.h"

#include <nlohmann/json.hpp>

#include "boot.h"
#include "link_registry.h"
#include "settings.h"

namespace {

// Credentials count too: the link's own text must never put a user name into the app's address.
bool same_origin(const Url& a, const Url& b) {
    return url_scheme(a) == url_scheme(b) && url_host(a) == url_host(b) &&
           url_port(a) == url_port(b) && a.username == b.username && a.password == b.password;
}

void show_and_focus(const WindowRef& window) {
    (void)show_window(window);
    (void)focus_window(window);
}

}  // namespace

std::optional<Url> compose_deep_link(const Url& link) {
    auto base = parse_url(REMOTE_APP_URL);
    if (!base || !url_host(*base)) return std::nullopt;
    std::string s = std::string(url_scheme(*base)) + "://" + std::string(*url_host(*base));
    if (auto port = url_port(*base)) s += ":" + std::to_string(*port);
    if (auto host = url_host(link)) s += "/" + std::string(*host);
    if (url_path(link) != "/") s += url_path(link);
    if (auto query = url_query(link)) s += "?" + std::string(*query);
    // A link without an authority appends its path right after the host, where "@evil",
    // "x:pw@" or ":port" would change the origin or add credentials; it is not followed.
    auto composed = parse_url(s);
    if (!composed || !same_origin(*composed, *base)) return std::nullopt;
    return std::move(*composed);
}

void route_deep_link(const AppRef& app, const Url& link) {
    auto main = find_window(app, MAIN_LABEL);
    if (!main) return;
    if (auto target = compose_deep_link(link)) (void)navigate_window(*main, *target);
    show_and_focus(*main);
}

void handle_open_url(AppRef app, std::string_view payload) {
    auto json = nlohmann::json::parse(payload, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return;
    std::vector<Url> links;
    for (auto& element : json) {
        if (!element.is_string()) return;
        auto url = parse_url(element.get_ref<const std::string&>());
        if (!url) return;
        links.push_back(std::move(*url));
    }
    for (auto& link : links) route_deep_link(app, link);
}

void handle_second_instance(AppRef app, std::vector<std::string> args, std::string) {
    deliver_link_args(app, args);
    if (auto main = find_window(app, MAIN_LABEL)) show_and_focus(*main);
    for (auto& arg : args) {
        if (!arg.starts_with(DEEP_LINK_PREFIX)) continue;
        if (auto url = parse_url(arg)) route_deep_link(app, *url);
    }
}
