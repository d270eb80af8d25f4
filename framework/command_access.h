// The command access check: whether a page may run a facility command. The UI process runs it
// for every call a page makes, before the command is looked up.
#pragma once

#include <string_view>

#include "page_origin.h"
#include "permission_table.h"

// Who makes a call: the labels of its window and web view and the origin of its document.
struct Invoker {
    std::string_view window;
    std::string_view webview;
    PageOrigin origin;
};

enum class Access { Run, Refuse };

// Refused when a denial's origin matches the page's, or when no grant of `allowed` for the command
// applies: a grant applies when its origin matches and one of its web-view patterns matches the web
// view's label or one of its window patterns the window's label.
Access check_command_access(const PermissionTable& table, std::string_view command,
                            const Invoker& invoker);
