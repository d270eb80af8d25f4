// Any bytes, with and without a base, against three oracles. The seeds drawn from the URL
// standard's test data carry their expected results (url_expected.inc, keyed by the seed's
// text): whenever an input is one of them, the result must be the expected one. Every parsed URL
// must serialise to a fixed point. And the input's characters that can spell an IPv4 number
// ("0"-"9", "a"-"f", "x", "X" and ".") make a special host: when it ends in a number, the host
// must be what the standard's IPv4 rules, modelled here, give, or the URL must fail.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "url.h"

namespace {

struct Expected {
    bool with_base;
    std::string_view text;
    bool failure;
    std::string_view href;
    std::string_view origin;  // empty when the test data gives none
};

using namespace std::string_view_literals;

const Expected EXPECTED[] = {
#include "url_expected.inc"
};

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "url_fuzz: %s\n", what.c_str());
    std::abort();
}

const Expected* expected_for(std::string_view text, bool with_base) {
    static const auto table = [] {
        std::unordered_map<std::string_view, const Expected*> t[2];
        for (const auto& e : EXPECTED) t[e.with_base].emplace(e.text, &e);
        return std::to_array(t);
    }();
    auto found = table[with_base].find(text);
    return found == table[with_base].end() ? nullptr : found->second;
}

void check_expected(const Result<Url>& url, std::string_view text, bool with_base) {
    const Expected* e = expected_for(text, with_base);
    if (e == nullptr) return;
    std::string seed(text);
    if (e->failure) {
        if (url) finding("\"" + seed + "\" parsed as " + url_href(*url) + ", expected failure");
        return;
    }
    if (!url) finding("\"" + seed + "\" failed: " + url.error().message);
    if (url_href(*url) != e->href)
        finding("\"" + seed + "\" gave " + url_href(*url) + ", expected " + std::string(e->href));
    if (!e->origin.empty() && url_origin(*url) != e->origin)
        finding("\"" + seed + "\" has the origin " + url_origin(*url));
}

void check_round_trip(const Url& url) {
    std::string href = url_href(url);
    Result<Url> again = parse_url(href);
    if (!again || url_href(*again) != href || *again != url)
        finding(href + " does not parse back to itself");
}

// The standard's IPv4 number parser; values beyond 2^40 are held at 2^40, which no rule tells
// from larger ones.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    unsigned radix = 10;
    if (s.size() >= 2 && (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X")) {
        s.remove_prefix(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == '0') {
        s.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : s) {
        std::string_view digits = std::string_view("0123456789abcdef").substr(0, radix);
        std::size_t digit = digits.find(char(c >= 'A' && c <= 'F' ? c + 32 : c));
        if (digit == std::string_view::npos) return std::nullopt;
        value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 40);
    }
    return value;
}

std::vector<std::string_view> parts_of(std::string_view host) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        std::size_t dot = host.find('.', at);
        parts.push_back(host.substr(at, dot - at));
        if (dot == std::string_view::npos) return parts;
        at = dot + 1;
    }
}

bool ends_in_number(std::string_view host) {
    auto parts = parts_of(host);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return ipv4_number(last).has_value();
}

// The serialised address, or none for a failure.
std::optional<std::string> ipv4_host(std::string_view host) {
    auto parts = parts_of(host);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += std::to_string(address >> shift & 255) + (shift ? "." : "");
    return out;
}

void check_ipv4(std::string_view input) {
    std::string host;
    for (char c : input) {
        if (std::string_view("0123456789abcdefABCDEFxX.").find(c) != std::string_view::npos)
            host += c;
    }
    if (host.empty() || host.size() > 64 || !ends_in_number(host)) return;
    auto want = ipv4_host(host);
    auto url = parse_url("http://" + host + "/");
    if (!want && url) finding("the host " + host + " became " + url_href(*url));
    if (want && (!url || url->host != *want))
        finding("the host " + host + " is not " + *want +
                (url ? " but " + url_href(*url) : ": " + url.error().message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Result<Url> url = parse_url(input);
    check_expected(url, input, false);
    if (url) check_round_trip(*url);
    check_ipv4(input);
    // The first line, when there is one, serves as the base of the rest.
    size_t newline = input.find('\n');
    if (newline == std::string_view::npos) return 0;
    Result<Url> base = parse_url(input.substr(0, newline));
    if (!base) return 0;
    Result<Url> relative = parse_url(input.substr(newline + 1), *base);
    check_expected(relative, input, true);
    if (relative) check_round_trip(*relative);
    return 0;
}
