/*
 * Decides whether a link activation leaves the program; only a primary-button or keyboard
 * activation meant for a new window, or made with Ctrl or Shift, on one of four schemes does.
 */
#include "external_links.h"

#include <array>

bool is_external_link_scheme(std::string_view scheme) {
    constexpr std::array<std::string_view, 4> schemes{"http", "https", "mailto", "tel"};
    for (auto candidate : schemes) {
        if (scheme == candidate) return true;
    }
    return false;
}

bool hands_click_to_system(const LinkClick& click, std::string_view scheme) {
    // Middle and right buttons, and any Alt or Meta combination, stay with the web view even on an
    // external scheme.
    if (click.button > 1 || click.alt || click.meta) return false;
    bool wants_new_window = click.target == LinkTarget::NewWindow || click.ctrl || click.shift;
    return wants_new_window && is_external_link_scheme(scheme);
}
