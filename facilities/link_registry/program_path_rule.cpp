/*
 * Turns a path into the form written to the registry. The verbatim prefix is stripped only when
 * the drive path after it would name the same file without it. Unpaired UTF-16 surrogates then
 * become U+FFFD.
 */
#include "program_path_rule.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::u16string_view VERBATIM_PREFIX = u"\\\\?\\";
constexpr std::size_t MAX_NAME_UNITS = 255;
constexpr std::size_t MAX_PATH_UNITS = 260;

constexpr std::array<std::u16string_view, 22> RESERVED_NAMES = {
    u"CON",  u"PRN",  u"AUX",  u"NUL",  u"COM1", u"COM2", u"COM3", u"COM4",
    u"COM5", u"COM6", u"COM7", u"COM8", u"COM9", u"LPT1", u"LPT2", u"LPT3",
    u"LPT4", u"LPT5", u"LPT6", u"LPT7", u"LPT8", u"LPT9"};

char16_t ascii_upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

bool is_reserved_stem(std::u16string_view name) {
    // The stem is the part before the first dot, so "con.txt" and "Com1.tar.gz" count as reserved.
    // Only ASCII letters are folded.
    auto stem = name.substr(0, name.find(u'.'));
    return std::any_of(RESERVED_NAMES.begin(), RESERVED_NAMES.end(), [&](auto reserved) {
        return std::equal(stem.begin(), stem.end(), reserved.begin(), reserved.end(),
                          [](char16_t a, char16_t b) { return ascii_upper(a) == b; });
    });
}

bool is_valid_name(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    if (name.size() > MAX_NAME_UNITS) return false;
    for (char16_t c : name) {
        if (c < 0x20 || std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos) {
            return false;
        }
    }
    // A name ending in a space or a dot would be changed by ordinary path parsing, so such paths
    // keep the prefix.
    if (name.back() == u' ' || name.back() == u'.') return false;
    return !is_reserved_stem(name);
}

bool has_drive(std::u16string_view path) {
    return path.size() >= 3 && ascii_upper(path[0]) >= u'A' && ascii_upper(path[0]) <= u'Z' &&
           path[1] == u':' && path[2] == u'\\';
}

// True when the path after the prefix ("C:\dir\prog.exe") names the same file without it.
bool writable_without_prefix(std::u16string_view path) {
    // Only drive-letter paths of at most MAX_PATH_UNITS units qualify. UNC and longer paths stay
    // verbatim.
    if (!has_drive(path) || path.size() > MAX_PATH_UNITS) return false;
    std::u16string_view rest = path.substr(3);
    // A bare "C:\" is accepted.
    if (rest.empty()) return true;
    while (true) {
        auto end = rest.find(u'\\');
        // Every component must be a valid name. An empty one, from a doubled or trailing
        // backslash, fails. Example: "C:\dir\" fails on its final empty part.
        if (!is_valid_name(rest.substr(0, end))) return false;
        if (end == std::u16string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

std::u16string replace_unpaired_surrogates(std::u16string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        bool high = c >= 0xD800 && c <= 0xDBFF;
        bool low = c >= 0xDC00 && c <= 0xDFFF;
        // A valid pair is skipped whole, so its low half is not later taken as unpaired.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            text[i] = 0xFFFD;
        }
    }
    return text;
}

}  // namespace

std::u16string registry_program_path(std::u16string_view final_path) {
    std::u16string_view path = final_path;
    // Example: \\?\C:\Apps\prog.exe becomes C:\Apps\prog.exe, while \\?\C:\Apps\con.exe keeps its
    // prefix.
    if (path.starts_with(VERBATIM_PREFIX) && writable_without_prefix(path.substr(4))) {
        path.remove_prefix(VERBATIM_PREFIX.size());
    }
    return replace_unpaired_surrogates(std::u16string(path));
}
