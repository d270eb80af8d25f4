/*
 * Builds the parameter strings that start NSIS installers directly and MSI packages through
 * msiexec. The launch's arguments pass through current_arguments, which drops the program path and
 * repairs UTF-8, and then through the escaping function of the installer kind. nsis_parameters and
 * msi_parameters place them after the mode switches and join everything with single spaces. Extra
 * installer arguments go in unescaped.
 */
#include "installer_params.h"

#include "utf8_decoder.h"

namespace {

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    // Single spaces between parts and none at either end; no parts give "".
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : " ") + parts[i];
    return out;
}

// One U+FFFD for each byte that starts no well-formed sequence, where the web's reading gives one
// for each maximal subpart: "\xE2\x82" becomes two, not one.
std::string valid_utf8(std::string_view s) {
    std::string out;
    while (!s.empty()) {
        Utf8Sequence sequence = decode_utf8(s);
        out += sequence.well_formed ? s.substr(0, sequence.length) : REPLACEMENT_CHARACTER;
        s.remove_prefix(sequence.well_formed ? sequence.length : 1);
    }
    return out;
}

}  // namespace

std::optional<InstallMode> parse_install_mode(std::string_view text) {
    // Matching is exact and case-sensitive, so "Quiet" gives none.
    if (text == "passive") return InstallMode::Passive;
    if (text == "quiet") return InstallMode::Quiet;
    if (text == "basicUi") return InstallMode::BasicUi;
    return std::nullopt;
}

std::vector<std::string> current_arguments(const std::vector<std::string>& process_args) {
    std::vector<std::string> out;
    // Starts at 1 to skip the program path, so an empty or one-element list gives no arguments.
    for (std::size_t i = 1; i < process_args.size(); ++i)
        out.push_back(valid_utf8(process_args[i]));
    return out;
}

std::string nsis_escape_argument(std::string_view arg) {
    bool quoted = arg.empty() || arg.find_first_of(" \t/") != std::string_view::npos;
    std::string out = quoted ? "\"" : "";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they precede a quote.
        // For x\"y the quote gets 2·1+1 = 3 backslashes, giving x\\\"y.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(quoted ? 2 * backslashes : backslashes, '\\');
    if (quoted) out += '"';
    return out;
}

std::string msi_escape_argument(std::string_view arg) {
    if (arg.empty()) return "\"\"\"\"";
    // An argument without a space or quote passes unchanged, even if it holds tabs or "=".
    if (arg.find_first_of(" \"") == std::string_view::npos) return std::string(arg);
    std::string escaped;
    for (char c : arg) escaped += c == '"' ? std::string_view("\"\"\"\"") : std::string_view(&c, 1);
    std::size_t equals = escaped.find('=');
    // For -name=a b the result is -name=""a b"", while a b alone becomes ""a b"".
    if (escaped.starts_with('-') && equals != std::string::npos) {
        return escaped.substr(0, equals) + "=\"\"" + escaped.substr(equals + 1) + "\"\"";
    }
    return "\"\"" + escaped + "\"\"";
}

std::string nsis_parameters(InstallMode mode, const std::vector<std::string>& args,
                            const std::vector<std::string>& extra) {
    std::vector<std::string> parts;
    // BasicUi sets no switches, so its parameters start with /UPDATE /ARGS.
    if (mode == InstallMode::Passive) parts = {"/P", "/R"};
    if (mode == InstallMode::Quiet) parts = {"/S", "/R"};
    parts.insert(parts.end(), {"/UPDATE", "/ARGS"});
    for (const auto& arg : args) parts.push_back(nsis_escape_argument(arg));
    parts.insert(parts.end(), extra.begin(), extra.end());
    return join(parts);
}

std::string msi_parameters(InstallMode mode, std::string_view package_path,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& extra) {
    std::string mode_switch = mode == InstallMode::Passive ? "/passive"
                              : mode == InstallMode::Quiet ? "/quiet"
                                                           : "/qb+";
    // The package path is wrapped in quotes but not escaped.
    std::vector<std::string> parts = {"/i", "\"" + std::string(package_path) + "\"", mode_switch,
                                      "/promptrestart"};
    parts.insert(parts.end(), extra.begin(), extra.end());
    parts.push_back("AUTOLAUNCHAPP=True");
    std::vector<std::string> escaped;
    for (const auto& arg : args) escaped.push_back(msi_escape_argument(arg));
    // With Passive, the package C:\t\App.msi and the single argument a b, the whole line is /i
    // "C:\t\App.msi" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="""a b""".
    parts.push_back("LAUNCHAPPARGS=\"" + join(escaped) + "\"");
    return join(parts);
}
