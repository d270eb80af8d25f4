// The local pages compiled into the executable: Brotli streams and the hash
// sources of their inline scripts, all constant data produced at build time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class ScriptHashKind : std::uint8_t { Script = 0, Style = 1 };

// One content-security-policy hash source: "'sha256-<base64>'" (53 characters).
struct ScriptHash {
    ScriptHashKind kind;
    std::string_view source;
};

// A page key ("/" + file name) and one complete Brotli stream of the page.
struct PageEntry {
    std::string_view key;
    std::span<const std::uint8_t> data;
};

struct ScriptHashEntry {
    std::string_view key;
    std::span<const ScriptHash> hashes;
};

// Refers to constant data only; copying it copies three views.
struct PageTable {
    std::span<const PageEntry> page_map;
    std::span<const ScriptHash> global_script_hashes;
    std::span<const ScriptHashEntry> page_script_hashes;
};

// The table generated from shell-ui: "/offline.html", then "/splash.html".
PageTable embedded_page_table();
