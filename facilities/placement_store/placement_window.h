// Restoring a window from its record and capturing it into its record, through the
// framework's window queries and changes; each step only under its flag.
#pragma once

#include "app.h"
#include "placement_record.h"

// Applies the record: decorations, position (only when the saved rectangle touches a monitor;
// a maximized record at its previous position), size, maximize, fullscreen, show and focus.
// Stops at the first step that fails and returns its error.
Result<> apply_record(const WindowRef& window, const PlacementRecord& record, PlacementFlags flags);

// A record read from the window as it is now, starting from the default record; an error when
// any reading fails.
Result<PlacementRecord> read_live_record(const WindowRef& window, PlacementFlags flags);

// Updates the record from the window. Size and position are kept while the window is
// maximized or minimized, a zero size is never stored, and the previous position is never
// changed. The first query that fails ends it; members set before it keep their new values.
Result<> capture_window(const WindowRef& window, PlacementFlags flags, PlacementRecord& record);
