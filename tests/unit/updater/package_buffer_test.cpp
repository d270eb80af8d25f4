#include "package_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pieces of every size, across many remaps, come out as one string in order; a reserved
// length that is then filled needs no growth at all.
TEST(PackageBuffer, HoldsEveryPieceInOrder) {
    struct Case {
        const char* name;
        std::size_t reserved;
        std::size_t piece;
        std::size_t pieces;
    };
    const std::vector<Case> cases = {
        {"empty", 0, 0, 0},
        {"small chunks, unknown length", 0, 1000, 5000},
        {"chunks larger than the growth step", 0, (3 << 20) + 7, 5},
        {"reserved to the Content-Length", 12'345'678, 12'345'678 / 6, 6},
    };
    for (const auto& c : cases) {
        PackageBuffer buffer;
        ASSERT_TRUE(buffer.reserve(c.reserved)) << c.name;
        std::string expected;
        for (std::size_t i = 0; i < c.pieces; ++i) {
            std::string piece(c.piece, static_cast<char>('a' + i % 26));
            piece.front() = static_cast<char>(i);
            ASSERT_TRUE(buffer.append(piece)) << c.name;
            expected += piece;
        }
        EXPECT_EQ(buffer.size(), expected.size()) << c.name;
        EXPECT_TRUE(buffer.view() == expected) << c.name;
        PackageBuffer moved = std::move(buffer);
        EXPECT_TRUE(moved.view() == expected) << c.name;
        EXPECT_EQ(buffer.size(), 0u) << c.name;
    }
}

}  // namespace
