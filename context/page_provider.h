// How the framework reads the local pages: a heap copy of the page table with
// lookup, decoding and the pages' hash sources. Read-only, safe on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "page_table.h"

struct PageProvider {
    std::unique_ptr<const PageTable> table;

    // The decoded page stored under exactly this key; nothing when the key is
    // unknown or its stream does not decode. Decodes anew on every call.
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

    // Every entry in table order, with its bytes as stored (compressed).
    std::span<const PageEntry> iterate() const;

    // The global hash sources, then the ones recorded for this key.
    std::vector<ScriptHash> script_hashes(std::string_view key) const;
};

// Copies the table (three views of constant data) into a new heap block.
PageProvider make_page_provider(const PageTable& table);
