/*
 * Shares the boot flag and the start instant; set_once stores the value before its flag, so a
 * reader that sees the flag also sees the value.
 */
#include "boot_state.h"

std::atomic<bool> BOOTED{false};
OnceInstant START;

void set_once(OnceInstant& cell, Instant value) {
    if (cell.is_set.load()) return;
    cell.value = value;
    cell.is_set.store(true);
}

std::optional<Instant> read_once(const OnceInstant& cell) {
    if (!cell.is_set.load()) return std::nullopt;
    return cell.value;
}

void reset_boot_state_for_testing() {
    BOOTED.store(false);
    START.is_set.store(false);
}
