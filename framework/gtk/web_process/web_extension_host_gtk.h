// The UI side of the web-process extension (web_process/extension/): where it is loaded from, and
// what each new web process is told at its start (web_process_protocol.h).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "navigation_rule.h"

// The extension's folder beside the running executable: "web-extensions" next to it (the build
// tree), else "../lib/<executable name>/web-extensions" (an installed tree and an AppImage's
// AppDir). Found from /proc/self/exe only, never from the environment or the working folder;
// none when neither folder exists.
std::optional<std::filesystem::path> web_extension_folder();

// Event-loop thread, once, before the first web view. Every web process of the context loads
// the extension from the folder and learns the pages in policed_pages and the navigation rule's
// hosts at its start; both are the caller's and must outlive the context. With WebKit's sandbox on,
// the folder is made readable inside it. Without a folder, web processes run without the extension
// (the UI's own decision still holds) and a warning says so.
void serve_web_extension(WebKitWebContext* context, const std::vector<std::uint64_t>& policed_pages,
                         const NavigationHosts& hosts);
