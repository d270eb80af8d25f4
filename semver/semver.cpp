/*
 * Parses strict semantic-version text into numbers and identifier lists, prints it back, and
 * orders versions. parse_semver splits off build metadata at the first '+', then the pre-release
 * at the first '-', then checks the three core numbers and each dot-separated identifier with the
 * helpers in the anonymous namespace. semver_precedence compares core numbers, then pre-release
 * lists; semver_compare adds build lists as the last tie-break, with compare_lists,
 * compare_identifier and compare_numeric doing the work for both.
 */
#include "semver.h"

#include <algorithm>
#include <charconv>
#include <ranges>
#include <tuple>

namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

// "0" passes and "01" fails. A value past 64 bits, such as "18446744073709551616", makes
// from_chars report out of range.
Result<std::uint64_t> parse_core_number(std::string_view s) {
    if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) {
        return fail("invalid version number \"" + std::string(s) + "\"");
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return fail("version number out of range \"" + std::string(s) + "\"");
    }
    return value;
}

enum class Part { PreRelease, Build };

Result<std::vector<std::string>> parse_identifiers(std::string_view s, Part part) {
    std::vector<std::string> out;
    // "a..b" or a trailing dot yields an empty piece, which is_identifier rejects.
    for (auto piece : std::views::split(s, '.')) {
        std::string_view id(piece.begin(), piece.end());
        if (!is_identifier(id))
            return fail("invalid version identifier \"" + std::string(id) + "\"");
        // Only the pre-release forbids leading zeros in numeric identifiers; build metadata keeps
        // "007" as written.
        if (part == Part::PreRelease && is_digits(id) && id.size() > 1 && id.front() == '0') {
            return fail("leading zero in pre-release identifier \"" + std::string(id) + "\"");
        }
        out.emplace_back(id);
    }
    return out;
}

// Digit strings compared by value, of any length.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
    // An all-zero string becomes empty: find_first_not_of gives npos, clamped to the size, so
    // "000" and "0" compare equal.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    // Once leading zeros are stripped, the longer digit string is larger ("10" > "9"); at equal
    // length, character order matches numeric order.
    if (auto c = a.size() <=> b.size(); c != 0) return c;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b, Part part) {
    bool an = is_digits(a);
    bool bn = is_digits(b);
    if (an && bn) {
        if (auto c = compare_numeric(a, b); c != 0) return c;
        // Equal value: more leading zeros ranks higher (only reachable for build metadata).
        return part == Part::Build ? a.size() <=> b.size() : std::strong_ordering::equal;
    }
    // A numeric identifier ranks below an alphanumeric one: "1" < "alpha".
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b, Part part) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (auto c = compare_identifier(a[i], b[i], part); c != 0) return c;
    }
    // When one list is a prefix of the other, the shorter ranks lower: "alpha" < "alpha.1".
    return a.size() <=> b.size();
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    std::string_view rest = text;
    std::string_view build;
    std::string_view pre;
    // '+' is split first so that a '-' inside build metadata is not read as a pre-release:
    // "1.0.0+exp-1" has build "exp-1" and no pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        build = rest.substr(plus + 1);
        rest = rest.substr(0, plus);
        if (build.empty()) return fail("empty build metadata in \"" + std::string(text) + "\"");
    }
    // Later dashes stay inside the identifiers: "1.0.0-x-y" has the pre-release "x-y".
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        pre = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
        if (pre.empty()) return fail("empty pre-release in \"" + std::string(text) + "\"");
    }
    std::vector<std::string_view> core;
    for (auto piece : std::views::split(rest, '.')) core.emplace_back(piece.begin(), piece.end());
    // Two or four dot parts fail here; empty parts pass this count and then fail in
    // parse_core_number.
    if (core.size() != 3)
        return fail("not a major.minor.patch version: \"" + std::string(text) + "\"");
    SemVer v;
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        auto n = parse_core_number(core[i]);
        if (!n) return std::unexpected(n.error());
        *fields[i] = *n;
    }
    if (!pre.empty()) {
        auto ids = parse_identifiers(pre, Part::PreRelease);
        if (!ids) return std::unexpected(ids.error());
        v.pre_release = std::move(*ids);
    }
    if (!build.empty()) {
        auto ids = parse_identifiers(build, Part::Build);
        if (!ids) return std::unexpected(ids.error());
        v.build = std::move(*ids);
    }
    return v;
}

// For text that parse_semver accepted, this gives the same text back, because core numbers carry
// no leading zeros and identifiers are kept as strings.
std::string semver_text(const SemVer& v) {
    std::string out =
        std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    // Puts sep before the first identifier and '.' before each later one; an empty list adds
    // nothing.
    auto append = [&out](char sep, const std::vector<std::string>& ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) out += (i == 0 ? sep : '.') + ids[i];
    };
    append('-', v.pre_release);
    append('+', v.build);
    return out;
}

std::strong_ordering semver_precedence(const SemVer& a, const SemVer& b) {
    if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        c != 0) {
        return c;
    }
    // A version without a pre-release ranks above one with a pre-release: 1.0.0 > 1.0.0-alpha.
    if (a.pre_release.empty() != b.pre_release.empty()) {
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    return compare_lists(a.pre_release, b.pre_release, Part::PreRelease);
}

std::strong_ordering semver_compare(const SemVer& a, const SemVer& b) {
    if (auto c = semver_precedence(a, b); c != 0) return c;
    return compare_lists(a.build, b.build, Part::Build);
}
