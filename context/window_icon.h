// The default window icon: the 32 x 32 bullseye, compiled in.
#pragma once

#include <cstdint>
#include <span>

struct WindowIcon {
    // 4 bytes per pixel (red, green, blue, alpha), rows top to bottom.
    std::span<const std::uint8_t> rgba;
    std::uint32_t width;
    std::uint32_t height;
};

// Refers to constant pixels generated at build time; nothing to release.
WindowIcon default_window_icon();
