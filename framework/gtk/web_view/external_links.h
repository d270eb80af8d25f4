// Which link activations leave the program for the user's default handler: a click meant for
// a new window or tab (target "_blank", Ctrl or Shift held) on a web, mail or phone address,
// and window.open() of such an address. The web views never open windows of their own.
#pragma once

#include <string_view>

enum class LinkTarget { SameWindow, NewWindow };

// A link activation as the web engine reports it. Button 0 is a keyboard activation, 1 the
// primary mouse button.
struct LinkClick {
    unsigned button = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
    LinkTarget target = LinkTarget::SameWindow;
};

// "http", "https", "mailto" and "tel", compared as the URL parser gives them (lower case).
bool is_external_link_scheme(std::string_view scheme);

// True when the click goes to the default handler instead of the web view.
bool hands_click_to_system(const LinkClick& click, std::string_view scheme);
