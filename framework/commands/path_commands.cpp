/*
 * Implements the path commands: each handler reads its string or list argument, runs a string
 * function on it and returns the result as JSON. Paths are treated as POSIX text, and results pass
 * through normalized, which collapses dots and strips trailing slashes. Base directories come from
 * environment variables, which are used only when absolute, with XDG defaults under HOME and the
 * app's identifier appended for the app-specific ones.
 */
#include "path_commands.h"

#include <cstdlib>
#include <filesystem>

#include "app_context.h"
#include "command_args.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Example: "a/./b/../c/" normalises to "a/c/" and then loses its trailing slash, giving "a/c"; "/"
// keeps its single slash, and an empty path gives ".".
std::string normalized(const std::string& path) {
    if (path.empty()) return ".";
    std::string text = fs::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text.empty() ? "." : text;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string environment_or(const char* name, const std::string& fallback) {
    // An unset, empty or relative value falls back; for example, XDG_CONFIG_HOME="cfg" is ignored
    // in favour of HOME plus "/.config".
    const char* value = std::getenv(name);
    return value && *value == '/' ? std::string(value) : fallback;
}

// The XDG base directories, and the program's own folder under each.
Result<std::string> base_directory(const AppRef& app, std::string_view name) {
    // All four bases are computed before the name is looked at, and HOME falls back to the root.
    std::string home = environment_or("HOME", "/");
    std::string config = environment_or("XDG_CONFIG_HOME", home + "/.config");
    std::string data = environment_or("XDG_DATA_HOME", home + "/.local/share");
    std::string cache = environment_or("XDG_CACHE_HOME", home + "/.cache");
    const std::string& id = app_context(app).config.identifier;
    if (name == "home") return home;
    if (name == "config") return config;
    if (name == "data") return data;
    if (name == "cache") return cache;
    if (name == "temp") return environment_or("TMPDIR", "/tmp");
    if (name == "app-config") return config + "/" + id;
    if (name == "app-data") return data + "/" + id;
    if (name == "app-cache") return cache + "/" + id;
    return fail("unknown base directory \"" + std::string(name) + "\"");
}

Result<json> resolve_directory(const CommandRequest& request) {
    auto directory = string_arg(request.args, "directory");
    if (!directory) return std::unexpected(directory.error());
    auto path = base_directory(request.app, *directory);
    if (!path) return std::unexpected(path.error());
    return json(normalized(*path));
}

std::string joined(const std::vector<std::string>& parts) {
    std::string path;
    for (const auto& part : parts) {
        // Empty parts are skipped, and a later absolute part does not restart the path: {"a", "",
        // "/b"} gives "a//b", which normalises to "a/b".
        if (part.empty()) continue;
        path += path.empty() ? part : "/" + part;
    }
    return normalized(path);
}

// From the last absolute path onwards, on the current directory when there is none.
std::string resolved(const std::vector<std::string>& parts) {
    std::string path;
    // Walks back from the last part, prepending each one, and stops once the path is absolute:
    // {"/a", "b", "/c", "d"} gives "/c/d".
    for (auto part = parts.rbegin(); part != parts.rend() && !path.starts_with('/'); ++part) {
        if (!part->empty()) path = path.empty() ? *part : *part + "/" + path;
    }
    // With no absolute part, as in {"x", "y"}, the result is the current directory followed by
    // "x/y".
    if (!path.starts_with('/')) path = fs::current_path().string() + "/" + path;
    return normalized(path);
}

std::string directory_name(const std::string& path) {
    // Trailing slashes are removed first, so "/a/b/" gives "/a". A name with no slash gives ".",
    // and a child of the root such as "/a" gives "/".
    std::string trimmed = without_trailing_slashes(path);
    auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

std::string base_name(const std::string& path, const std::optional<std::string>& ext) {
    std::string name = fs::path(without_trailing_slashes(path)).filename().string();
    if (name == "/") return "";
    // The suffix is cut only when the name is longer than it: "file.txt" with ".txt" gives "file",
    // while ".txt" itself stays as it is.
    if (ext && name.size() > ext->size() && name.ends_with(*ext)) {
        name.resize(name.size() - ext->size());
    }
    return name;
}

// A command of one string argument "path".
CommandHandler on_path(std::function<json(const std::string&)> fn) {
    return [fn = std::move(fn)](const CommandRequest& request) -> Result<json> {
        auto path = string_arg(request.args, "path");
        if (!path) return std::unexpected(path.error());
        return fn(*path);
    };
}

// A command of one list argument "paths".
CommandHandler on_paths(std::function<json(const std::vector<std::string>&)> fn) {
    return [fn = std::move(fn)](const CommandRequest& request) -> Result<json> {
        auto paths = string_list_arg(request.args, "paths");
        if (!paths) return std::unexpected(paths.error());
        return fn(*paths);
    };
}

Result<json> base_name_command(const CommandRequest& request) {
    auto path = string_arg(request.args, "path");
    if (!path) return std::unexpected(path.error());
    auto ext = optional_string_arg(request.args, "ext");
    if (!ext) return std::unexpected(ext.error());
    return json(base_name(*path, *ext));
}

}  // namespace

void add_path_commands(CommandTable& commands) {
    commands["path.resolve-directory"] = resolve_directory;
    commands["path.resolve"] = on_paths([](const auto& parts) { return json(resolved(parts)); });
    commands["path.join"] = on_paths([](const auto& parts) { return json(joined(parts)); });
    commands["path.normalize"] = on_path([](const auto& p) { return json(normalized(p)); });
    commands["path.dirname"] = on_path([](const auto& p) { return json(directory_name(p)); });
    commands["path.extname"] = on_path([](const std::string& p) {
        // Uses std::filesystem's extension, so only the last suffix counts: "a.tar.gz" gives
        // ".gz".
        return json(fs::path(without_trailing_slashes(p)).extension().string());
    });
    commands["path.basename"] = base_name_command;
    // Purely textual: a leading slash means absolute, and nothing is resolved.
    commands["path.is-absolute"] = on_path([](const auto& p) { return json(p.starts_with('/')); });
}
