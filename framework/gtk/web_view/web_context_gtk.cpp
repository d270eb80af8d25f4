/*
 * Builds the shared web context on a website data manager rooted in the user's data and cache
 * folders, with cookies kept in an SQLite file under the data root.
 */
#include "web_context_gtk.h"

#include <string>

namespace {

std::string folder_under(const char* base, std::string_view identifier) {
    // For base /home/u/.local/share and identifier app.x this gives /home/u/.local/share/app.x.
    return std::string(base) + "/" + std::string(identifier);
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier) {
    auto data = folder_under(g_get_user_data_dir(), identifier);
    auto cache = folder_under(g_get_user_cache_dir(), identifier);
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    // Example: /home/u/.local/share/app.x/cookies.sqlite, inside the data root.
    auto cookies = data + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return GObjectPtr<WebKitWebContext>(
        webkit_web_context_new_with_website_data_manager(manager.get()));
}
