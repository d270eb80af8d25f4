/*
 * Decides whether a ZIP entry name is a relative forward-slash path that cannot leave the
 * extraction folder.
 */
#include <ranges>

#include "zip_package.h"

bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) {
        return false;
    }
    bool drive_letter = name.size() >= 2 && name[1] == ':' &&
                        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (drive_letter) return false;
    // A directory entry ends in "/", which leaves one empty last component.
    std::string_view body = name.ends_with('/') ? name.substr(0, name.size() - 1) : name;
    for (auto piece : std::views::split(body, '/')) {
        std::string_view component(piece.begin(), piece.end());
        // An empty component, as in "a//b", and a ".." component are refused. "dir/" passes
        // because its trailing slash was cut above.
        if (component.empty() || component == "..") return false;
    }
    return true;
}
