// The compiled-in 32 x 32 bullseye.
#include "window_icon.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// GROUND's green byte 0xFA and RED's 0x34 bound the blended-pixel count below.
constexpr Pixel GROUND{0xFA, 0xFA, 0xF7, 0xFF};
constexpr Pixel RED{0xE5, 0x34, 0x1E, 0xFF};

Pixel pixel(const WindowIcon& icon, unsigned x, unsigned y) {
    // Pixels are stored row by row at four bytes each, so pixel (x, y) starts at (y*width + x)*4.
    // For example, (1, 1) starts at byte 132.
    const auto at = (y * icon.width + x) * 4;
    return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

TEST(DefaultWindowIcon, IsThirtyTwoSquareAndOpaque) {
    const auto icon = default_window_icon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 times 32 pixels at four bytes each is 4096 bytes. Every fourth byte from index 3 is
    // alpha.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) EXPECT_EQ(icon.rgba[i], 0xFF) << i;
}

TEST(DefaultWindowIcon, BorderOfFourIsPureGround) {
    const auto icon = default_window_icon();
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            // The border is the outer four rows and columns on each side.
            if (x < 4 || x >= 28 || y < 4 || y >= 28) {
                EXPECT_EQ(pixel(icon, x, y), GROUND) << x << "," << y;
            }
        }
    }
}

TEST(DefaultWindowIcon, RedDiscRingAndGroundBetween) {
    const auto icon = default_window_icon();
    // The centre of a 32-wide image lies between pixels 15 and 16, so both are checked. The ring
    // is probed 9 and 10 pixels from the centre, and the gap at 5.
    EXPECT_EQ(pixel(icon, 15, 15), RED) << "disc";
    EXPECT_EQ(pixel(icon, 16, 16), RED) << "disc";
    EXPECT_EQ(pixel(icon, 16 + 9, 16), RED) << "ring";
    EXPECT_EQ(pixel(icon, 16, 16 - 10), RED) << "ring";
    EXPECT_EQ(pixel(icon, 16 + 5, 16), GROUND) << "between disc and ring";
}

TEST(DefaultWindowIcon, EdgesAreBlendedAndSymmetric) {
    const auto icon = default_window_icon();
    int blended = 0;
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            const auto p = pixel(icon, x, y);
            // Mirroring x and y separately checks symmetry about both axes.
            EXPECT_EQ(p, pixel(icon, 31 - x, y)) << x << "," << y;
            EXPECT_EQ(p, pixel(icon, x, 31 - y)) << x << "," << y;
            // A green value strictly between RED's and GROUND's marks a pixel mixed from both
            // colours. More than 40 such pixels shows that the edges are smoothed.
            blended += (p[1] > 0x34 && p[1] < 0xFA) ? 1 : 0;
        }
    }
    EXPECT_GT(blended, 40);
}

}  // namespace
