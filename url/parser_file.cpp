// The states of file URLs: their host and the inheritance of a drive letter from a
// file base.
#include "code_points.h"
#include "host.h"
#include "parser_context.h"

namespace url_detail {

bool run_file(Parser& p, int c) {
    p.set_scheme("file");
    // A file URL always has a host, which stays empty unless set later.
    p.url.host.emplace();
    if (c == '/' || c == '\\') {
        p.state = State::file_slash;
        return true;
    }
    const Url* base = p.base;
    if (base && base->scheme == "file") {
        p.url.host = base->host;
        p.url.path = base->path;
        p.url.query = base->query;
        if (c == '?') {
            p.start_query();
            return true;
        }
        if (c == '#') {
            p.start_fragment();
            return true;
        }
        if (c != kEof) {
            p.url.query.reset();
            // A relative path that starts with its own drive letter replaces the base's path
            // entirely; otherwise only the base's last segment goes.
            if (starts_with_windows_drive_letter(p.rest())) {
                p.url.path.clear();
            } else {
                path_shorten(p.url);
            }
        } else {
            // At end of input the result is the file base without its fragment.
            return true;
        }
    }
    p.state = State::path;
    --p.pointer;
    return true;
}

bool run_file_slash(Parser& p, int c) {
    if (c == '/' || c == '\\') {
        p.state = State::file_host;
        return true;
    }
    const Url* base = p.base;
    if (base && base->scheme == "file") {
        p.url.host = base->host;
        std::string_view first = path_first_segment(*base);
        if (!starts_with_windows_drive_letter(p.rest()) &&
            is_normalized_windows_drive_letter(first)) {
            path_append(p.url, first);
        }
    }
    p.state = State::path;
    --p.pointer;
    return true;
}

bool run_file_host(Parser& p, int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
        p.buffer += static_cast<char>(c);
        return true;
    }
    --p.pointer;
    if (is_windows_drive_letter(p.buffer)) {
        // The buffer stays and becomes the first path segment.
        p.state = State::path;
        return true;
    }
    p.state = State::path_start;
    if (p.buffer.empty()) {
        p.url.host.emplace();
        return true;
    }
    Result<std::string> host = parse_host(p.buffer, HostKind::domain);
    if (!host) return p.fail(host.error().message);
    // "localhost" is stored as the empty host.
    if (*host == "localhost") host->clear();
    p.url.host = std::move(*host);
    p.buffer.clear();
    return true;
}

}  // namespace url_detail
