/*
 * Typed readers for members of a command's argument object. Each one either returns the value
 * converted to a C++ type or returns an error of kind BadArguments that names the member and the
 * problem. The required readers share member, which turns an absent member into "is missing".
 * optional_string_arg instead treats absent and null as none. No reader supplies a default, so a
 * handler gets either a checked value or an error to pass back.
 */
#include "command_args.h"

namespace {

using json = nlohmann::json;

Error arg_error(std::string_view name, std::string_view why) {
    return Error{"argument \"" + std::string(name) + "\" " + std::string(why),
                 ErrorKind::BadArguments};
}

// The pointer refers into args, so it is valid only while args lives.
Result<const json*> member(const json& args, std::string_view name) {
    auto found = args.find(name);
    if (found == args.end()) return std::unexpected(arg_error(name, "is missing"));
    return &*found;
}

}  // namespace

Result<std::string> string_arg(const json& args, std::string_view name) {
    auto value = member(args, name);
    if (!value) return std::unexpected(value.error());
    // A null member is present but not a string, so it reports "is not a string" rather than "is
    // missing".
    if (!(*value)->is_string()) return std::unexpected(arg_error(name, "is not a string"));
    return (*value)->get<std::string>();
}

Result<std::optional<std::string>> optional_string_arg(const json& args, std::string_view name) {
    auto found = args.find(name);
    if (found == args.end() || found->is_null()) return std::optional<std::string>{};
    if (!found->is_string()) return std::unexpected(arg_error(name, "is not a string"));
    return std::optional<std::string>{found->get<std::string>()};
}

Result<std::uint64_t> unsigned_arg(const json& args, std::string_view name) {
    auto value = member(args, name);
    if (!value) return std::unexpected(value.error());
    // Only non-negative integer literals pass: -1 and 2.5 are refused, and so is 3.0, which parses
    // as a float.
    if (!(*value)->is_number_unsigned()) {
        return std::unexpected(arg_error(name, "is not a non-negative integer"));
    }
    return (*value)->get<std::uint64_t>();
}

Result<double> number_arg(const json& args, std::string_view name) {
    auto value = member(args, name);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_number()) return std::unexpected(arg_error(name, "is not a number"));
    // Integers are accepted too and are converted to double.
    return (*value)->get<double>();
}

Result<std::vector<std::string>> string_list_arg(const json& args, std::string_view name) {
    auto value = member(args, name);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_array()) return std::unexpected(arg_error(name, "is not a list"));
    std::vector<std::string> list;
    // An empty list is accepted, but a single non-string element refuses the whole list.
    for (const auto& element : **value) {
        if (!element.is_string()) return std::unexpected(arg_error(name, "holds a non-string"));
        list.push_back(element.get<std::string>());
    }
    return list;
}

Result<std::vector<std::uint8_t>> byte_list_arg(const json& args, std::string_view name,
                                                std::size_t max_size) {
    auto value = member(args, name);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_array()) return std::unexpected(arg_error(name, "is not a list"));
    // The length is checked before reserving, so the reservation below is at most max_size bytes.
    if ((*value)->size() > max_size) return std::unexpected(arg_error(name, "is too long"));
    std::vector<std::uint8_t> bytes;
    bytes.reserve((*value)->size());
    for (const auto& element : **value) {
        // Example: [0, 255] gives two bytes, while 256, -1 or 1.5 is refused.
        if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) {
            return std::unexpected(arg_error(name, "holds a value that is not a byte"));
        }
        bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    }
    return bytes;
}
