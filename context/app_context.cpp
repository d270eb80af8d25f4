/*
 * Builds the application context from the page table and the build's constants. The package
 * version is checked before the permission table, so a bad version is reported without the
 * permissions being built.
 */
#include "app_context.h"

// Holds both texts to the lengths the header gives, so changing a text without its count stops the
// build.
static_assert(CONTEXT_THREAD_NAME.size() == 32);
static_assert(CONTEXT_FAILED_MESSAGE.size() == 55 && CONTEXT_FAILED_MESSAGE.back() == '\n');

Result<AppContext> build_app_context(const PageTable& pages) {
    AppConfig config = make_app_config();
    PageProvider provider = make_page_provider(pages);
    auto package = make_package_meta(config.version);
    if (!package) return std::unexpected(package.error());
    auto permissions = build_permission_table();
    if (!permissions) return std::unexpected(permissions.error());
    return AppContext{
        .config = std::move(config),
        .pages = std::move(provider),
        .default_window_icon = default_window_icon(),
        .app_icon = std::nullopt,
        .package = std::move(*package),
        .permissions = std::move(*permissions),
        .facility_scripts = std::nullopt,
    };
}
