/*
 * Decides whether a saved window rectangle overlaps any monitor by testing its four corners one at
 * a time. Sums are done in 64 bits, and a corner outside the 32-bit coordinate range is skipped.
 */
#include "screen_rect.h"

#include <array>
#include <limits>

namespace {

struct Corner {
    std::int64_t x;
    std::int64_t y;
};

bool in_range(const Corner& c) {
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return c.x >= low && c.x <= high && c.y >= low && c.y <= high;
}

// Half-open test: for a monitor at x 0 with width 1920, x 1919 lies on it and x 1920 does not.
bool lies_on(const Corner& c, const ScreenRect& m) {
    return m.x <= c.x && c.x < std::int64_t(m.x) + m.width && m.y <= c.y &&
           c.y < std::int64_t(m.y) + m.height;
}

}  // namespace

bool touches_a_monitor(const PlacementRecord& r, std::span<const ScreenRect> monitors) {
    std::int64_t left = r.x, top = r.y;
    std::int64_t right = left + r.width, bottom = top + r.height;
    std::array<Corner, 4> corners{{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
    for (const auto& corner : corners) {
        if (!in_range(corner)) continue;
        for (const auto& monitor : monitors) {
            if (lies_on(corner, monitor)) return true;
        }
    }
    return false;
}
