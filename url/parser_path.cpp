// The states after the authority: path segments (with "." and ".." resolved), opaque
// paths, the query and the fragment.
#include "code_points.h"
#include "parser_context.h"
#include "percent_encoding.h"

namespace url_detail {

// The second argument must already be lower case.
static bool equals_ignoring_case(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != lower[i]) return false;
    }
    return true;
}

static bool is_single_dot(std::string_view s) {
    return s == "." || equals_ignoring_case(s, "%2e");
}

// Dot segments are compared in their encoded form, so "%2e" stands for "." here.
static bool is_double_dot(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

bool run_path_start(Parser& p, int c) {
    // Special URLs always get a path: a leading slash or backslash is consumed, and any other code
    // point is re-read in the path state. Non-special input at end of input keeps an empty path.
    if (p.special) {
        p.state = State::path;
        if (c != '/' && c != '\\') --p.pointer;
    } else if (c == '?') {
        p.start_query();
    } else if (c == '#') {
        p.start_fragment();
    } else if (c != kEof) {
        p.state = State::path;
        if (c != '/') --p.pointer;
    }
    return true;
}

// A segment that cannot be a dot segment or a drive letter goes straight into the path.
static bool is_plain_segment(const Parser& p, std::string_view run) {
    // A leading '.' or '%' might start a dot segment, and two bytes in a file URL might be a drive
    // letter. A run spans the whole segment because it ends only at a stop byte.
    return !run.empty() && run[0] != '.' && run[0] != '%' && !(p.file && run.size() == 2);
}

static void end_segment(Parser& p, int c) {
    // The fast path in run_path has already written this segment.
    if (p.segment_in_path) {
        p.segment_in_path = false;
        return;
    }
    bool slash = c == '/' || (p.special && c == '\\');
    if (is_double_dot(p.buffer)) {
        path_shorten(p.url);
        // Without a slash after it, the path keeps a trailing slash: "/a/b/.." gives "/a/", while
        // "/a/b/../c" gives "/a/c".
        if (!slash) path_append(p.url, "");
    } else if (is_single_dot(p.buffer)) {
        if (!slash) path_append(p.url, "");
    } else {
        if (is_windows_drive_letter(p.buffer) && p.file && p.url.path.empty()) {
            // Applies only to the first segment of a file path: "C|" is stored as "C:".
            p.buffer[1] = ':';
        }
        path_append(p.url, p.buffer);
    }
    p.buffer.clear();
}

bool run_path(Parser& p, int c) {
    if (c == kEof || c == '/' || (p.special && c == '\\') || c == '?' || c == '#') {
        end_segment(p, c);
        if (c == '?') p.start_query();
        if (c == '#') p.start_fragment();
    } else {
        std::string_view run = p.take_run(p.special ? kSpecialPathStops : kPathStops);
        if (p.buffer.empty() && is_plain_segment(p, run)) {
            // A plain segment is written directly, skipping the buffer and the checks in
            // end_segment.
            p.url.path += '/';
            append_percent_encoded(p.url.path, run, EncodeSet::path);
            p.segment_in_path = true;
        } else {
            append_percent_encoded(p.buffer, run, EncodeSet::path);
        }
    }
    return true;
}

// A space just before "?" or "#" is encoded, so that the opaque path does not end in one.
static void encode_trailing_space(std::string& path) {
    // Only one trailing space is changed.
    if (!path.ends_with(' ')) return;
    path.pop_back();
    path += "%20";
}

bool run_opaque_path(Parser& p, int c) {
    if (c == '?' || c == '#') {
        encode_trailing_space(p.url.path);
        if (c == '?') p.start_query();
        if (c == '#') p.start_fragment();
    } else if (c != kEof) {
        // This encode set covers only control bytes, DEL and non-ASCII bytes.
        append_percent_encoded(p.url.path, p.take_run(kOpaquePathStops), EncodeSet::c0_control);
    }
    return true;
}

bool run_query(Parser& p, int c) {
    if (c != '#' && c != kEof) {
        // Bytes go straight into the query; percent-encoding them one by one is the same
        // as encoding the buffer at the end, since input is UTF-8.
        append_percent_encoded(*p.url.query, p.take_run(kQueryStops),
                               p.special ? EncodeSet::special_query : EncodeSet::query);
        return true;
    }
    if (c == '#') p.start_fragment();
    return true;
}

bool run_fragment(Parser& p, int c) {
    if (c != kEof)
        append_percent_encoded(*p.url.fragment, p.take_run(kNoStops), EncodeSet::fragment);
    return true;
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    // "C:" counts only alone or before a delimiter: "C:/x" starts with a drive letter, "C:x" does
    // not.
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// A list path is serialized as "/seg/seg", each segment with its leading slash.
void path_append(Url& url, std::string_view segment) {
    url.path += '/';
    url.path += segment;
}

std::string_view path_first_segment(const Url& url) {
    std::string_view path = url.path;
    if (path.empty()) return {};
    path.remove_prefix(1);
    // For "/C:/x" this gives "C:".
    return path.substr(0, path.find('/'));
}

void path_shorten(Url& url) {
    size_t last = url.path.rfind('/');
    if (last == std::string::npos) return;
    bool single = last == 0;
    if (single && url.scheme == "file" &&
        is_normalized_windows_drive_letter(std::string_view(url.path).substr(1))) {
        return;
    }
    // "/a/b" becomes "/a", and "/a" becomes "".
    url.path.erase(last);
}

}  // namespace url_detail
