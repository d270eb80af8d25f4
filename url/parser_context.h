// The state of one run of the basic URL parser, shared by the files of its state machine.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "url.h"

namespace url_detail {

enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

inline constexpr int kEof = -1;

// The bytes that end a run of ordinary code points in some state.
struct StopSet {
    std::array<bool, 256> stops{};
    constexpr explicit StopSet(std::string_view chars) {
        for (char c : chars) stops[static_cast<unsigned char>(c)] = true;
    }
};

inline constexpr StopSet kAuthorityStops{"@/?#"};
inline constexpr StopSet kSpecialAuthorityStops{"@/?#\\"};
inline constexpr StopSet kHostStops{":[]/?#"};
inline constexpr StopSet kSpecialHostStops{":[]/?#\\"};
inline constexpr StopSet kPathStops{"/?#"};
inline constexpr StopSet kSpecialPathStops{"/?#\\"};
inline constexpr StopSet kOpaquePathStops{"?#"};
inline constexpr StopSet kQueryStops{"#"};
inline constexpr StopSet kNoStops{""};

struct Parser {
    std::string_view input;  // stripped, without tabs and newlines, well-formed UTF-8
    const Url* base = nullptr;
    std::ptrdiff_t pointer = 0;
    State state = State::scheme_start;
    std::string buffer;
    Url url;
    bool special = false;
    bool file = false;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    bool segment_in_path = false;  // the current path segment is already in url.path

    int c() const {
        return pointer < static_cast<std::ptrdiff_t>(input.size())
                   ? static_cast<unsigned char>(input[pointer])
                   : kEof;
    }
    // The input after the current code point.
    std::string_view remaining() const {
        size_t next = static_cast<size_t>(pointer + 1);
        return next < input.size() ? input.substr(next) : std::string_view{};
    }
    // The input from the current code point on.
    std::string_view rest() const {
        size_t here = static_cast<size_t>(pointer);
        return here < input.size() ? input.substr(here) : std::string_view{};
    }
    // The input from the current code point up to, not including, the first of `stops`;
    // the pointer moves to the last code point of that run.
    std::string_view take_run(const StopSet& set);
    // The length of that run, leaving the pointer where it is.
    size_t run_length(const StopSet& set) const;
    void set_scheme(std::string scheme);
    Error error;

    // Records why parsing fails; returns false for the state to return.
    bool fail(std::string reason);
    void start_query();
    void start_fragment();
};

// The basic URL parser without state override; base may be null.
Result<Url> run_parser(std::string_view input, const Url* base);

// One run of a state on the current code point: false when parsing fails. Each may move
// the pointer back so that the next state sees the same code point again.
// parser_authority.cpp:
bool run_special_relative_or_authority(Parser& p, int c);
bool run_path_or_authority(Parser& p, int c);
bool run_special_authority_slashes(Parser& p, int c);
bool run_special_authority_ignore_slashes(Parser& p, int c);
bool run_authority(Parser& p, int c);
bool run_host(Parser& p, int c);
bool run_port(Parser& p, int c);
// parser_file.cpp:
bool run_file(Parser& p, int c);
bool run_file_slash(Parser& p, int c);
bool run_file_host(Parser& p, int c);
// parser_path.cpp:
bool run_path_start(Parser& p, int c);
bool run_path(Parser& p, int c);
bool run_opaque_path(Parser& p, int c);
bool run_query(Parser& p, int c);
bool run_fragment(Parser& p, int c);

// Path helpers over the serialized list path.
bool is_windows_drive_letter(std::string_view s);
bool is_normalized_windows_drive_letter(std::string_view s);
bool starts_with_windows_drive_letter(std::string_view s);
void path_append(Url& url, std::string_view segment);
void path_shorten(Url& url);
// The first segment of a list path, or an empty view.
std::string_view path_first_segment(const Url& url);

}  // namespace url_detail
