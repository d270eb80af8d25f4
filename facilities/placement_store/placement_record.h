// One window's placement and the table of them, as the placement file holds them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Inner size and outer position in physical pixels of the virtual screen.
struct PlacementRecord {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Where the window was before its most recent recorded move.
    std::int32_t prev_x = 0;
    std::int32_t prev_y = 0;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
    bool operator==(const PlacementRecord&) const = default;
};

// A record equal to this one counts as no saved placement.
inline constexpr PlacementRecord DEFAULT_RECORD{};

// Keyed by window label.
using PlacementTable = std::map<std::string, PlacementRecord, std::less<>>;

// Which parts of a placement are restored and captured.
using PlacementFlags = std::uint32_t;
inline constexpr PlacementFlags PLACE_SIZE = 1;
inline constexpr PlacementFlags PLACE_POSITION = 2;
inline constexpr PlacementFlags PLACE_MAXIMIZED = 4;
inline constexpr PlacementFlags PLACE_VISIBLE = 8;
inline constexpr PlacementFlags PLACE_DECORATIONS = 16;
inline constexpr PlacementFlags PLACE_FULLSCREEN = 32;
