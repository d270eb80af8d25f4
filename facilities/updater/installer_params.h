// The command lines with which the Windows installers are started.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class InstallMode { Passive, Quiet, BasicUi };

// "passive", "quiet", "basicUi"; anything else is none.
std::optional<InstallMode> parse_install_mode(std::string_view text);

// The launch's arguments without the program path, invalid UTF-8 replaced by U+FFFD.
std::vector<std::string> current_arguments(const std::vector<std::string>& process_args);

// Quoted when empty or holding a space, tab or "/"; backslashes before a quote doubled plus one,
// trailing backslashes of a quoted argument doubled.
std::string nsis_escape_argument(std::string_view arg);

// An empty argument is four quotes; one with spaces or quotes has each quote made four and is
// wrapped in two quotes on each side ("-name=value" only around the value).
std::string msi_escape_argument(std::string_view arg);

// "/P /R /UPDATE /ARGS <args...> <extra...>" for passive ("/S /R" quiet, nothing for basic UI).
std::string nsis_parameters(InstallMode mode, const std::vector<std::string>& args,
                            const std::vector<std::string>& extra);

// "/i "<package>" /passive /promptrestart <extra...> AUTOLAUNCHAPP=True LAUNCHAPPARGS="<args>"".
std::string msi_parameters(InstallMode mode, std::string_view package_path,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& extra);
