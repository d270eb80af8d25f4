// A decoded image as pages hold it (image commands) and as menus and tray icons show it.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaImage {
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
