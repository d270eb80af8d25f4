// The two values the shell's threads share: the start instant and the boot flag.
#pragma once

#include <atomic>
#include <optional>

#include "app.h"

// Set once by the first finish_boot; never cleared.
extern std::atomic<bool> BOOTED;

// A cell written once, before any other thread exists, and only read afterwards.
struct OnceInstant {
    std::atomic<bool> is_set{false};
    Instant value{};
};

extern OnceInstant START;

void set_once(OnceInstant& cell, Instant value);
std::optional<Instant> read_once(const OnceInstant& cell);

void reset_boot_state_for_testing();
