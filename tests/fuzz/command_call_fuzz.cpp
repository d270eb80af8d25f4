// Any bytes as a call message from the web process: decoding never crashes, and a call that
// decodes encodes to text that decodes to the same call. The access check then takes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "command_access.h"
#include "command_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto call = decode_command_call(input);
    if (!call) return 0;
    auto again = decode_command_call(encode_command_call(*call));
    if (!again || again->command != call->command || again->args != call->args ||
        again->id != call->id || again->address != call->address) {
        std::abort();
    }
    static const PermissionTable table = *build_permission_table();
    (void)check_command_access(table, call->command,
                               {"main", "main", page_origin_of(call->address)});
    return 0;
}
