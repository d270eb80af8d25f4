/*
 * Serves pages from a heap-held copy of the page table by matching keys exactly in a linear scan;
 * get decompresses the matched stream on each call, and script_hashes puts the global hash sources
 * before the page's own.
 */
#include "page_provider.h"

#include "brotli_decode.h"

std::optional<std::vector<std::uint8_t>> PageProvider::get(std::string_view key) const {
    for (const auto& entry : table->page_map) {
        // The first entry with this key wins.
        if (entry.key == key) return brotli_decode(entry.data);
    }
    return std::nullopt;
}

std::span<const PageEntry> PageProvider::iterate() const {
    return table->page_map;
}

std::vector<ScriptHash> PageProvider::script_hashes(std::string_view key) const {
    std::vector<ScriptHash> hashes(table->global_script_hashes.begin(),
                                   table->global_script_hashes.end());
    for (const auto& entry : table->page_script_hashes) {
        if (entry.key == key) {
            hashes.insert(hashes.end(), entry.hashes.begin(), entry.hashes.end());
            break;
        }
    }
    return hashes;
}

PageProvider make_page_provider(const PageTable& table) {
    return PageProvider{std::make_unique<const PageTable>(table)};
}
