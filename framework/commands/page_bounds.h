// How much one page may ask of the native side. Generous for any real page (a few listeners per
// component, an icon set, a handful of large pictures), yet small enough that a page that asks
// for more cannot exhaust the program's memory or time; past a bound the call fails with an
// error that names it. A page's holdings go when a new page commits in its window.
#pragma once

#include <cstddef>

// Event listeners one page may hold at once.
inline constexpr std::size_t MAX_PAGE_LISTENERS = 1000;
// What one emit may carry to pages in all: its payload times the pages' listeners for it.
inline constexpr std::size_t MAX_EMIT_FANOUT_BYTES = std::size_t{64} * 1024 * 1024;
// Resources (images) one page may hold at once, and their pixel bytes together.
inline constexpr std::size_t MAX_PAGE_RESOURCES = 1000;
inline constexpr std::size_t MAX_PAGE_RESOURCE_BYTES = std::size_t{256} * 1024 * 1024;

// One image: at most 4096 x 4096 pixels (64 MiB as RGBA), and at most 4 MiB encoded, whether
// it comes as bytes or from a file. An encoded image that announces more pixels is refused
// before any pixel is decoded.
inline constexpr std::size_t MAX_IMAGE_PIXELS = std::size_t{4096} * 4096;
inline constexpr std::size_t MAX_ENCODED_IMAGE_BYTES = std::size_t{4} * 1024 * 1024;
