/*
 * Table test for touches_a_monitor, which decides whether a saved rectangle should be restored at
 * its position. The cases show that a rectangle counts when any of its four corners lies on a
 * monitor. The left and top edges are inclusive and the right and bottom are exclusive, and the
 * far corner is at x + width, y + height. They also show that the sums must not wrap in 32 bits,
 * and that an empty or missing monitor list touches nothing.
 */
#include "screen_rect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row per case; name is printed when a row fails.
struct MonitorCase {
    const char* name;
    PlacementRecord record;
    std::vector<ScreenRect> monitors;
    bool touches;
};

// Only position and size are set; the other record fields keep their defaults, which
// touches_a_monitor is expected to ignore.
PlacementRecord rect(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    PlacementRecord r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

TEST(MonitorTest, ACornerOnAMonitorCounts) {
    const std::vector<ScreenRect> one{{0, 0, 1920, 1080}};
    const std::vector<ScreenRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    // The first monitor lies left of and above the origin, so corner tests must work with negative
    // coordinates.
    const std::vector<ScreenRect> left_of_origin{{-1280, -200, 1280, 1024}, {0, 0, 1920, 1080}};
    const MonitorCase cases[] = {
        {"inside", rect(100, 100, 800, 600), one, true},
        {"top-left corner on the left and top edges", rect(0, 0, 5000, 5000), one, true},
        {"top-left corner on the right edge", rect(1920, 10, 100, 100), one, false},
        {"top-left corner on the bottom edge", rect(10, 1080, 100, 100), one, false},
        {"last pixel inside", rect(1919, 1079, 100, 100), one, true},
        {"only the bottom-right corner inside", rect(-100, -100, 101, 101), one, true},
        {"bottom-right corner on the top-left point", rect(-100, -100, 100, 100), one, true},
        {"bottom-right corner just outside", rect(-101, -101, 100, 100), one, false},
        {"only the top-right corner inside", rect(-100, 500, 150, 1000), one, true},
        {"only the bottom-left corner inside", rect(500, -700, 10, 701), one, true},
        {"spanning the monitor with every corner outside", rect(-10, -10, 2000, 2000), one, false},
        {"far away", rect(5000, 5000, 800, 600), one, false},
        {"on the second monitor", rect(2000, 100, 800, 600), two, true},
        {"below the second monitor", rect(2000, 1030, 800, 600), two, false},
        {"no monitors", rect(100, 100, 800, 600), {}, false},
        {"negative monitor", rect(-1000, -100, 800, 600), left_of_origin, true},
        {"above the negative monitor", rect(-1000, -900, 800, 600), left_of_origin, false},
        {"empty monitor", rect(0, 0, 10, 10), {{0, 0, 0, 0}}, false},
        // In 32 bits 2147483647 + 4294967295 wraps to 2147483646 and -1 + 4294967295 + 1 to 0.
        {"sums beyond 32 bits",
         rect(INT32_MAX, INT32_MAX, 4294967295u, 4294967295u),
         {{INT32_MAX - 1, INT32_MAX - 1, 1, 1}},
         false},
        {"top-left inside, the far corners beyond 32 bits",
         rect(1, 1, 4294967295u, 4294967295u),
         {{0, 0, 10, 10}},
         true},
        {"a far corner that wraps onto a monitor in 32 bits",
         rect(-2, -2, 4294967295u, 4294967295u),
         {{-3, -3, 1, 1}},
         false},
        {"corners at the 32-bit limits",
         rect(INT32_MIN, INT32_MIN, 0, 0),
         {{INT32_MIN, INT32_MIN, 1, 1}},
         true},
    };
    // Each case is checked separately, and its name goes into the failure message so a failing row
    // can be found.
    for (const auto& c : cases) {
        EXPECT_EQ(touches_a_monitor(c.record, c.monitors), c.touches) << c.name;
    }
}

}  // namespace
