// Reading menu nodes and their parts from a command's arguments, and describing them back.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "menu_model.h"

// A new node from {"kind", "id", "text", "enabled", "checked", "accelerator", "icon",
// "action"}; only "kind" is required, and "action" for a predefined item.
Result<MenuNode> node_from_args(const AppRef& app, std::string_view window,
                                const nlohmann::json& args);

// An icon from {"name": icon name} or {"image": image handle}; null for none.
Result<std::optional<MenuIcon>> icon_arg(const AppRef& app, std::string_view window,
                                         const nlohmann::json& args, std::string_view name);
// A text of at most MAX_MENU_TEXT_BYTES.
Result<std::string> menu_text_arg(const nlohmann::json& args, std::string_view name);
Result<bool> bool_arg(const nlohmann::json& args, std::string_view name);
// An accelerator in GTK's form, empty when the argument is null.
Result<std::pair<std::string, std::string>> accelerator_arg(const nlohmann::json& args,
                                                            std::string_view name);
Result<std::vector<std::uint64_t>> handle_list_arg(const nlohmann::json& args,
                                                   std::string_view name);

nlohmann::json describe_node(std::uint64_t rid, const MenuNode& node);
