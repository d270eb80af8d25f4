// Reading a command's arguments, with an error that names the argument and what is wrong.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

Result<std::string> string_arg(const nlohmann::json& args, std::string_view name);
// None when the argument is absent or null.
Result<std::optional<std::string>> optional_string_arg(const nlohmann::json& args,
                                                       std::string_view name);
Result<std::uint64_t> unsigned_arg(const nlohmann::json& args, std::string_view name);
Result<double> number_arg(const nlohmann::json& args, std::string_view name);
Result<std::vector<std::string>> string_list_arg(const nlohmann::json& args, std::string_view name);
// Every element an integer from 0 to 255; at most max_size of them.
Result<std::vector<std::uint8_t>> byte_list_arg(const nlohmann::json& args, std::string_view name,
                                                std::size_t max_size);
