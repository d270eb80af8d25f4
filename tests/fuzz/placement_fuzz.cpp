// The placement file reader on arbitrary file contents: whatever it accepts, writing the table
// and reading it again must give the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "placement_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto table = read_placement_table(text);
    if (!table) return 0;
    auto again = read_placement_table(write_placement_table(*table));
    if (!again || *again != *table) std::abort();
    return 0;
}
