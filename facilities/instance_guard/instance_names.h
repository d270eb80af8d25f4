// The names of a running instance's objects, each the identifier followed by a fixed suffix.
#pragma once

#include <string>
#include <string_view>

struct InstanceNames {
    std::string mutex;         // identifier + "-sim": marks a running instance
    std::string window_class;  // identifier + "-sic": class of the hidden hand-off window
    std::string window;        // identifier + "-siw": title of the hand-off window
};

InstanceNames instance_names(std::string_view identifier);
