// Small page tables for tests: pages compressed on the spot.
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "page_table.h"

// Owns the bytes a PageTable refers to; keep it alive as long as the table.
struct TestPages {
    // Passed to the table as its global script hashes; tests fill it in directly.
    std::vector<ScriptHash> global;

    // Compresses the text and stores it, then records the hash list under the same key.
    // keys.back() is the key that add_stream has just stored.
    void add(std::string_view key, std::string_view text, std::vector<ScriptHash> hashes = {}) {
        add_stream(key, compress(text));
        hash_lists.push_back(std::move(hashes));
        // Entries hold references into the deques. A deque's push_back does not move existing
        // elements, so earlier entries stay valid as more pages are added.
        hash_entries.push_back({keys.back(), hash_lists.back()});
    }

    void add_stream(std::string_view key, std::vector<std::uint8_t> stream) {
        keys.emplace_back(key);
        streams.push_back(std::move(stream));
        entries.push_back({keys.back(), streams.back()});
    }

    // The returned table refers into this object's storage, so it must not outlive it.
    PageTable table() const { return PageTable{entries, global, hash_entries}; }

    static std::vector<std::uint8_t> compress(std::string_view text) {
        // The output buffer gets the encoder's worst-case size plus slack. size goes in as the
        // capacity and comes back as the bytes written, which the resize keeps.
        std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
        std::size_t size = out.size();
        BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                              text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                              &size, out.data());
        out.resize(size);
        return out;
    }

  private:
    std::deque<std::string> keys;
    std::deque<std::vector<std::uint8_t>> streams;
    std::deque<std::vector<ScriptHash>> hash_lists;
    // Lists of entries in the order they were added; table() hands them out as they stand.
    std::vector<PageEntry> entries;
    std::vector<ScriptHashEntry> hash_entries;
};
