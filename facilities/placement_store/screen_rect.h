// Whether a saved rectangle still touches a monitor.
#pragma once

#include <cstdint>
#include <span>

#include "placement_record.h"

// A monitor's full bounds in physical pixels.
struct ScreenRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// True when a corner of the record's rectangle lies on one of the monitors: left and top
// edges inside, right and bottom edges outside. Corners are summed in 64 bits; one beyond
// the 32-bit range of screen coordinates lies on no monitor.
bool touches_a_monitor(const PlacementRecord& record, std::span<const ScreenRect> monitors);
