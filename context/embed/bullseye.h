// The bullseye picture of the window and packaging icons: a red ring and disc
// on the paper ground, anti-aliased, fully opaque.
#pragma once

#include <cstdint>
#include <vector>

// size x size pixels, 4 bytes each (red, green, blue, alpha), rows top to bottom.
std::vector<std::uint8_t> render_bullseye(unsigned size);
