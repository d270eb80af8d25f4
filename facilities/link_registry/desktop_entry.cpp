/*
 * Builds the text of a URL-scheme desktop entry and edits mimeapps.list line by line. The Exec
 * argument is first quoted under the Exec rules and then escaped as a string value, so a backslash
 * in the path comes out as four. set_default_application splits the file into lines and tracks
 * whether each line lies in a [Default Applications] group. It then rebuilds the text with every
 * line ending in a newline.
 */
#include "desktop_entry.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view DEFAULTS_GROUP = "[Default Applications]";

// A desktop entry's string value escapes backslash and the control characters it names; JSON
// and query escaping follow other rules, so this stays apart from them.
std::string escape_string_value(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string_view trim(std::string_view s) {
    auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool is_group_header(std::string_view line) {
    auto t = trim(line);
    // Any trimmed line in brackets counts as a header, so leaving a defaults group is noticed
    // whatever the next group's name.
    return t.starts_with('[') && t.ends_with(']');
}

std::string_view key_of(std::string_view line) {
    auto eq = line.find('=');
    // A line without '=' yields an empty key, which never matches a non-empty mime type.
    return eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // A trailing newline adds no empty last line, while blank lines in the middle stay as
        // empty views.
        text = end == std::string_view::npos ? "" : text.substr(end + 1);
    }
    return lines;
}

}  // namespace

Result<std::string> desktop_file_id(std::string_view identifier, std::string_view scheme) {
    // Example: "web+app" fails on '+'. "my-app2" passes and gives "<identifier>-my-app2.desktop".
    bool ok = !scheme.empty() && scheme[0] >= 'a' && scheme[0] <= 'z';
    for (char c : scheme) ok = ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    if (!ok) return fail("scheme cannot name a desktop entry: " + std::string(scheme));
    return std::string(identifier) + "-" + std::string(scheme) + ".desktop";
}

std::string desktop_exec_argument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        // '%' is doubled after it is copied, so "50%" becomes "50%%" and is not read as a field
        // code.
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    return escape_string_value(quoted);
}

std::string desktop_entry_text(const SchemeOwner& owner, std::string_view scheme,
                               std::string_view program) {
    // "%u" stays outside the quotes as its own field code. The scheme is inserted without
    // escaping.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           escape_string_value(owner.product_name) +
           "\n"
           "Exec=" +
           desktop_exec_argument(program) +
           " %u\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "MimeType=x-scheme-handler/" +
           std::string(scheme) + ";\n";
}

std::string set_default_application(std::string_view mimeapps, std::string_view mime_type,
                                    std::string_view desktop_id) {
    std::string entry = std::string(mime_type) + "=" + std::string(desktop_id) + ";";
    std::vector<std::string> out;
    // Counts [Default Applications] headers so that only the first such group moves insert_at.
    int defaults_groups = 0;
    bool in_defaults = false;
    bool written = false;
    std::optional<std::size_t> insert_at;  // after the last line of the first defaults group
    for (auto line : split_lines(mimeapps)) {
        bool header = is_group_header(line);
        if (header) {
            in_defaults = trim(line) == DEFAULTS_GROUP;
            if (in_defaults) ++defaults_groups;
        }
        // Matching keys in every defaults group are handled here. The first one becomes `entry`,
        // and later ones are dropped.
        if (in_defaults && !header && key_of(line) == mime_type) {
            if (!written) out.push_back(entry);
            written = true;
        } else {
            out.emplace_back(line);
        }
        // out.back() is the line just kept or the entry written in its place. Recording only
        // non-blank ones puts a new entry before blank lines that separate the group from the
        // next.
        if (in_defaults && defaults_groups == 1 && !trim(out.back()).empty()) {
            insert_at = out.size();
        }
    }
    if (!written && insert_at) {
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(*insert_at), entry);
    } else if (!written) {
        // A blank line separates a new group from earlier text. Example: "x\n" becomes
        // "x\n\n[Default Applications]\n<entry>\n".
        if (!out.empty() && !trim(out.back()).empty()) out.emplace_back();
        out.emplace_back(DEFAULTS_GROUP);
        out.push_back(entry);
    }
    std::string text;
    for (const auto& line : out) text += line + "\n";
    return text;
}
