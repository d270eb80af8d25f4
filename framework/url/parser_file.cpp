// The states of file URLs: their host and the inheritance of a drive letter from a
// file base.
#include "code_points.h"
#include "host.h"
#include "parser_context.h"

namespace url_detail {

namespace {

Result<void> run_file(Parser& p, int c) {
    p.set_scheme("file");
    // A file URL always gets a host, empty unless set below.
    p.url.host.emplace();
    if (c == '/' || c == '\\') {
        p.state = State::file_slash;
        return {};
    }
    const Url* base = p.base;
    if (base && base->scheme == "file") {
        // Against a file base, the host, path and query are inherited before the input decides
        // what to keep.
        p.url.host = base->host;
        p.url.path = base->path;
        p.url.query = base->query;
        if (c == '?') {
            p.start_query();
            return {};
        }
        if (c == '#') {
            p.start_fragment();
            return {};
        }
        if (c != kEof) {
            p.url.query.reset();
            // A drive letter at the start of the rest, as in "C:/x", replaces the whole base path;
            // otherwise the last segment is removed.
            if (starts_with_windows_drive_letter(p.rest())) {
                p.url.path.clear();
            } else {
                path_shorten(p.url);
            }
        } else {
            // At end of input the state stays file, so the result is the base without its
            // fragment.
            return {};
        }
    }
    p.state = State::path;
    --p.pointer;
    return {};
}

Result<void> run_file_slash(Parser& p, int c) {
    // A second slash means a host follows.
    if (c == '/' || c == '\\') {
        p.state = State::file_host;
        return {};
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
    return {};
}

Result<void> run_file_host(Parser& p, int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
        p.buffer += static_cast<char>(c);
        return {};
    }
    --p.pointer;
    if (is_windows_drive_letter(p.buffer)) {
        // The buffer stays and becomes the first path segment.
        p.state = State::path;
        return {};
    }
    p.state = State::path_start;
    if (p.buffer.empty()) {
        p.url.host.emplace();
        return {};
    }
    Result<std::string> host = parse_host(p.buffer, HostKind::domain);
    if (!host) return std::unexpected(host.error());
    // "localhost" is stored as an empty host.
    if (*host == "localhost") host->clear();
    p.url.host = std::move(*host);
    p.buffer.clear();
    return {};
}

}  // namespace

Result<void> run_file_states(Parser& p, int c) {
    switch (p.state) {
        case State::file:
            return run_file(p, c);
        case State::file_slash:
            return run_file_slash(p, c);
        case State::file_host:
            return run_file_host(p, c);
        default:
            return {};
    }
}

}  // namespace url_detail
