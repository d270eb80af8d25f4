/*
 * Holds, as compile-time constants, the command names and default-set members of each facility
 * manifest, the table of specs that ties them to keys and groups, and the one scope-only
 * permission. build_permission_table turns each command into an allow- and a deny- permission and,
 * for specs marked as core groups, grants every command that their default members allow. The
 * arrays have static storage, so the spans handed out by the two accessors stay valid for the
 * whole program. For core groups each default member must name a permission of that manifest,
 * since the grant step looks it up with at.
 */
#include "permission_manifests.h"

#include <array>

namespace {

using Names = std::string_view;

// Each name becomes allow-<name> and deny-<name>, and for this core group the command key
// app.<name>; only the first eight are in APP_DEFAULT, so hide, show and the later ones get
// permissions but no grant.
constexpr Names APP_COMMANDS[] = {"name",
                                  "version",
                                  "identifier",
                                  "bundle-type",
                                  "framework-version",
                                  "register-listener",
                                  "remove-listener",
                                  "supports-multiple-windows",
                                  "hide",
                                  "show",
                                  "default-window-icon",
                                  "data-store-identifiers",
                                  "remove-data-store",
                                  "set-app-theme",
                                  "set-dock-visibility"};
// Members refer to permission identifiers, not commands; resolving allow-name yields the command
// name and so the grant key app.name.
constexpr Names APP_DEFAULT[] = {"allow-name",
                                 "allow-version",
                                 "allow-identifier",
                                 "allow-bundle-type",
                                 "allow-framework-version",
                                 "allow-register-listener",
                                 "allow-remove-listener",
                                 "allow-supports-multiple-windows"};

constexpr Names EVENT_COMMANDS[] = {"listen", "unlisten", "emit", "emit-to"};
// All four commands are default members, so each of event.listen, event.unlisten, event.emit and
// event.emit-to is granted.
constexpr Names EVENT_DEFAULT[] = {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"};

constexpr Names IMAGE_COMMANDS[] = {"new", "from-bytes", "from-path", "rgba", "size"};
// Lists every one of the five image commands, so all of them are granted.
constexpr Names IMAGE_DEFAULT[] = {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba",
                                   "allow-size"};

// Twenty-two commands; MENU_DEFAULT names an allow- permission for each one, in the same order, so
// the whole menu group is granted.
constexpr Names MENU_COMMANDS[] = {"new",
                                   "append",
                                   "prepend",
                                   "insert",
                                   "remove",
                                   "remove-at",
                                   "items",
                                   "get",
                                   "popup",
                                   "create-default",
                                   "set-as-app-menu",
                                   "set-as-window-menu",
                                   "set-as-windows-menu",
                                   "set-as-help-menu",
                                   "text",
                                   "set-text",
                                   "is-enabled",
                                   "set-enabled",
                                   "set-accelerator",
                                   "is-checked",
                                   "set-checked",
                                   "set-icon"};
// A command added above without a member here gets permissions but no grant; a member that names
// no permission of this manifest makes permissions.at throw while the table is built.
constexpr Names MENU_DEFAULT[] = {"allow-new",
                                  "allow-append",
                                  "allow-prepend",
                                  "allow-insert",
                                  "allow-remove",
                                  "allow-remove-at",
                                  "allow-items",
                                  "allow-get",
                                  "allow-popup",
                                  "allow-create-default",
                                  "allow-set-as-app-menu",
                                  "allow-set-as-window-menu",
                                  "allow-set-as-windows-menu",
                                  "allow-set-as-help-menu",
                                  "allow-text",
                                  "allow-set-text",
                                  "allow-is-enabled",
                                  "allow-set-enabled",
                                  "allow-set-accelerator",
                                  "allow-is-checked",
                                  "allow-set-checked",
                                  "allow-set-icon"};

// Grant keys take the group, not the manifest key: core:path's join becomes path.join.
constexpr Names PATH_COMMANDS[] = {"resolve-directory", "resolve", "normalize", "join",
                                   "dirname",           "extname", "basename",  "is-absolute"};
// All eight are default members; their order does not affect the grants, which are collected into
// a sorted set.
constexpr Names PATH_DEFAULT[] = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
    "allow-dirname",           "allow-extname", "allow-basename",  "allow-is-absolute"};

constexpr Names RESOURCES_COMMANDS[] = {"close"};
// The single command is granted as resources.close.
constexpr Names RESOURCES_DEFAULT[] = {"allow-close"};

// Twelve commands, each with a matching member in TRAY_DEFAULT, so the whole tray group is
// granted.
constexpr Names TRAY_COMMANDS[] = {"new",
                                   "get-by-id",
                                   "remove-by-id",
                                   "set-icon",
                                   "set-menu",
                                   "set-tooltip",
                                   "set-title",
                                   "set-visible",
                                   "set-temp-dir-path",
                                   "set-icon-as-template",
                                   "set-menu-icon-as-template",
                                   "set-show-menu-on-left-click"};
// Follows the order of TRAY_COMMANDS, though only membership affects the grants.
constexpr Names TRAY_DEFAULT[] = {"allow-new",
                                  "allow-get-by-id",
                                  "allow-remove-by-id",
                                  "allow-set-icon",
                                  "allow-set-menu",
                                  "allow-set-tooltip",
                                  "allow-set-title",
                                  "allow-set-visible",
                                  "allow-set-temp-dir-path",
                                  "allow-set-icon-as-template",
                                  "allow-set-menu-icon-as-template",
                                  "allow-set-show-menu-on-left-click"};

// Eighteen commands; only the first four appear in WEBVIEW_DEFAULT, so create-webview,
// webview-close and the other fourteen get allow and deny permissions but no grant.
constexpr Names WEBVIEW_COMMANDS[] = {"get-all-webviews",
                                      "webview-position",
                                      "webview-size",
                                      "internal-toggle-devtools",
                                      "clear-all-browsing-data",
                                      "create-webview",
                                      "create-webview-window",
                                      "print",
                                      "reparent",
                                      "set-webview-auto-resize",
                                      "set-webview-background-color",
                                      "set-webview-focus",
                                      "set-webview-position",
                                      "set-webview-size",
                                      "set-webview-zoom",
                                      "webview-close",
                                      "webview-hide",
                                      "webview-show"};
// Exactly the first four commands, in the same order.
constexpr Names WEBVIEW_DEFAULT[] = {"allow-get-all-webviews", "allow-webview-position",
                                     "allow-webview-size", "allow-internal-toggle-devtools"};

// The three commented groups matter only for reading: every name gets allow- and deny-
// permissions, but only the first group is granted, through WINDOW_DEFAULT.
constexpr Names WINDOW_COMMANDS[] = {
    // Queries, and the internal maximize toggle.
    "get-all-windows", "scale-factor", "inner-position", "outer-position", "inner-size",
    "outer-size", "is-fullscreen", "is-minimized", "is-maximized", "is-focused", "is-decorated",
    "is-resizable", "is-maximizable", "is-minimizable", "is-closable", "is-visible", "is-enabled",
    "is-always-on-top", "title", "theme", "current-monitor", "primary-monitor",
    "monitor-from-point", "available-monitors", "cursor-position", "activity-name",
    "scene-identifier", "internal-toggle-maximize",
    // Commands that change a window.
    "center", "close", "create", "destroy", "hide", "show", "maximize", "minimize",
    "toggle-maximize", "unmaximize", "unminimize", "request-user-attention", "start-dragging",
    "start-resize-dragging",
    // Setters, one per window property.
    "set-always-on-bottom", "set-always-on-top", "set-background-color", "set-closable",
    "set-content-protected", "set-cursor-grab", "set-cursor-icon", "set-cursor-position",
    "set-cursor-visible", "set-decorations", "set-enabled", "set-focus", "set-focusable",
    "set-fullscreen", "set-icon", "set-ignore-cursor-events", "set-max-size", "set-maximizable",
    "set-min-size", "set-minimizable", "set-modal", "set-opacity", "set-parent", "set-position",
    "set-progress-bar", "set-resizable", "set-shadow", "set-size", "set-size-constraints",
    "set-skip-pager", "set-skip-taskbar", "set-theme", "set-title", "set-title-bar-style",
    "set-type-hint", "set-visible-on-all-workspaces"};
// One member for each of the 28 names in the first group of WINDOW_COMMANDS, ending with
// allow-internal-toggle-maximize; none of the changing commands or setters is listed.
constexpr Names WINDOW_DEFAULT[] = {"allow-get-all-windows",
                                    "allow-scale-factor",
                                    "allow-inner-position",
                                    "allow-outer-position",
                                    "allow-inner-size",
                                    "allow-outer-size",
                                    "allow-is-fullscreen",
                                    "allow-is-minimized",
                                    "allow-is-maximized",
                                    "allow-is-focused",
                                    "allow-is-decorated",
                                    "allow-is-resizable",
                                    "allow-is-maximizable",
                                    "allow-is-minimizable",
                                    "allow-is-closable",
                                    "allow-is-visible",
                                    "allow-is-enabled",
                                    "allow-is-always-on-top",
                                    "allow-title",
                                    "allow-theme",
                                    "allow-current-monitor",
                                    "allow-primary-monitor",
                                    "allow-monitor-from-point",
                                    "allow-available-monitors",
                                    "allow-cursor-position",
                                    "allow-activity-name",
                                    "allow-scene-identifier",
                                    "allow-internal-toggle-maximize"};

// Members of the core umbrella name other manifests' default sets; core has no commands and is not
// a core group, so the grant step never resolves these.
constexpr Names CORE_DEFAULT[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// Not a core group: its default members are stored, but they grant no command in this table.
constexpr Names OPENER_COMMANDS[] = {"open-url", "reveal-item-in-dir", "open-path"};
// The third member is not the allow- permission of a command but the scope-only permission that
// build_permission_table adds to this manifest under the same identifier.
constexpr Names OPENER_DEFAULT[] = {"allow-open-url", "allow-reveal-item-in-dir",
                                    "allow-default-urls"};
// Only these four patterns are carried, in this order, as the allow list of the scope-only
// permission, which has no deny list.
constexpr Names OPENER_SCOPE_URLS[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// Four commands but one default member, so register, unregister and is-registered have permissions
// only.
constexpr Names LINK_COMMANDS[] = {"get-current", "is-registered", "register", "unregister"};
constexpr Names LINK_DEFAULT[] = {"allow-get-current"};

constexpr Names PLACEMENT_COMMANDS[] = {"filename", "restore-state", "save-window-state"};
// All three commands, though as a non-core group none of them is granted here.
constexpr Names PLACEMENT_DEFAULT[] = {"allow-filename", "allow-restore-state",
                                       "allow-save-window-state"};

constexpr Names UPDATE_COMMANDS[] = {"check", "download", "install", "download-and-install"};
// Covers all four commands, which are stored in the default set only.
constexpr Names UPDATE_DEFAULT[] = {"allow-check", "allow-download", "allow-install",
                                    "allow-download-and-install"};

// The element type is deduced from the ManifestSpec initialisers. Keys must stay in ascending byte
// order as the header promises: core sorts before core:app because it is a prefix, and c < e < l <
// p < u orders the rest. core_group true marks the nine entries whose default sets become grants,
// and their group is the prefix of each command key.
constexpr std::array MANIFESTS = {
    ManifestSpec{"core", "", false, {}, CORE_DEFAULT},
    ManifestSpec{"core:app", "app", true, APP_COMMANDS, APP_DEFAULT},
    ManifestSpec{"core:event", "event", true, EVENT_COMMANDS, EVENT_DEFAULT},
    ManifestSpec{"core:image", "image", true, IMAGE_COMMANDS, IMAGE_DEFAULT},
    ManifestSpec{"core:menu", "menu", true, MENU_COMMANDS, MENU_DEFAULT},
    ManifestSpec{"core:path", "path", true, PATH_COMMANDS, PATH_DEFAULT},
    ManifestSpec{"core:resources", "resources", true, RESOURCES_COMMANDS, RESOURCES_DEFAULT},
    ManifestSpec{"core:tray", "tray", true, TRAY_COMMANDS, TRAY_DEFAULT},
    ManifestSpec{"core:webview", "webview", true, WEBVIEW_COMMANDS, WEBVIEW_DEFAULT},
    ManifestSpec{"core:window", "window", true, WINDOW_COMMANDS, WINDOW_DEFAULT},
    ManifestSpec{"external-opener", "external-opener", false, OPENER_COMMANDS, OPENER_DEFAULT},
    ManifestSpec{"link-registry", "link-registry", false, LINK_COMMANDS, LINK_DEFAULT},
    ManifestSpec{"placement-store", "placement-store", false, PLACEMENT_COMMANDS,
                 PLACEMENT_DEFAULT},
    ManifestSpec{"update-client", "update-client", false, UPDATE_COMMANDS, UPDATE_DEFAULT},
};

// manifest must equal a spec key exactly, or no manifest receives this permission; identifier
// matches the third member of OPENER_DEFAULT.
constexpr ScopeOnlySpec OPENER_SCOPE{"external-opener", "allow-default-urls", OPENER_SCOPE_URLS};

}  // namespace

// The array converts to a span over static data, so callers may keep it.
std::span<const ManifestSpec> permission_manifest_specs() {
    return MANIFESTS;
}

// Returns a reference to the one static spec, so nothing is copied.
const ScopeOnlySpec& scope_only_permission_spec() {
    return OPENER_SCOPE;
}
