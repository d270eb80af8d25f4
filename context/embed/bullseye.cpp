/*
 * Renders the bullseye by sampling each pixel on a 16 by 16 subgrid and measuring how much of it
 * falls inside the ring or disc. The ground colour is then blended toward red by that coverage.
 */
#include "bullseye.h"

#include <array>
#include <cmath>

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb GROUND{0xFA, 0xFA, 0xF7};
constexpr Rgb RED{0xE5, 0x34, 0x1E};
// Nearly covered rim pixels get a deeper red so the edge reads crisp at 32 px.
constexpr Rgb RIM_RED{0xE4, 0x26, 0x0F};
constexpr double RIM_COVERAGE = 0.9;

// Geometry on the 32-pixel grid; larger icons scale it.
constexpr double GRID = 32.0;
constexpr double RING_OUTER = 12.0;
constexpr double RING_INNER = 8.0;
constexpr double DISC = 4.0;
constexpr int SAMPLES = 16;

// The centre is at (16, 16) grid units; the disc reaches radius 4 and the ring covers radii 8 up
// to 12.
bool inside(double x, double y) {
    const double d = std::hypot(x - GRID / 2, y - GRID / 2);
    return d < DISC || (d >= RING_INNER && d < RING_OUTER);
}

double coverage(unsigned px, unsigned py, double scale) {
    int hits = 0;
    for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
            // Maps a subsample back to grid units. At size 64 the scale is 2, so pixel 32's first
            // sample lands near 16.016.
            const double x = (px + (sx + 0.5) / SAMPLES) / scale;
            const double y = (py + (sy + 0.5) / SAMPLES) / scale;
            hits += inside(x, y) ? 1 : 0;
        }
    }
    return static_cast<double>(hits) / (SAMPLES * SAMPLES);
}

std::uint8_t channel(double ground, double red, double c) {
    return static_cast<std::uint8_t>(std::lround(ground + (red - ground) * c));
}

}  // namespace

std::vector<std::uint8_t> render_bullseye(unsigned size) {
    const double scale = size / GRID;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t{size} * size * 4);
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x) {
            const double c = coverage(x, y, scale);
            // Coverage of at least 0.9 paints full colour: partly covered pixels in that band take
            // the rim red, and fully covered ones the plain red. Below 0.9 the mix is the coverage
            // itself.
            const Rgb& red = (c >= RIM_COVERAGE && c < 1.0) ? RIM_RED : RED;
            const double mix = (c >= RIM_COVERAGE) ? 1.0 : c;
            rgba.push_back(channel(GROUND.r, red.r, mix));
            rgba.push_back(channel(GROUND.g, red.g, mix));
            rgba.push_back(channel(GROUND.b, red.b, mix));
            rgba.push_back(0xFF);
        }
    }
    return rgba;
}
