// International hosts beyond the shared test data: UTS #46 as the URL standard uses it,
// where IDNA2008 libraries and older Unicode tables go wrong.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url.h"
#include "wine_known_failures.h"

namespace {

std::optional<std::string> host_of(const std::string& input) {
    Result<Url> url = parse_url(input);
    if (!url) return std::nullopt;
    return url->host;
}

struct HostCase {
    const char* host;
    std::optional<std::string> want;
};

template <size_t N>
void check_hosts(const HostCase (&cases)[N]) {
    for (const HostCase& c : cases) {
        std::optional<std::string> host = host_of("https://" + std::string(c.host) + "/");
        if (auto known = wine_known_host_failures().find(c.host);
            known != wine_known_host_failures().end()) {
            EXPECT_NE(host, c.want) << "now passes, drop it from the list: " << known->second;
            continue;
        }
        EXPECT_EQ(host, c.want) << c.host;
    }
}

TEST(UrlIdna, SymbolsThatOnlyUts46AllowsAreEncoded) {
    EXPECT_EQ(host_of("https://\u2603.example/"), "xn--n3h.example");
    EXPECT_EQ(host_of("https://\U0001F4A9.example/"), "xn--ls8h.example");
    EXPECT_EQ(host_of("https://ab-\u2603-c.example/"), "xn--ab--c-lb1c.example");
    EXPECT_EQ(host_of("https://xn--n3h.example/"), "xn--n3h.example");
}

TEST(UrlIdna, RightToLeftLabelsMayNotEndInASymbolOrHyphen) {
    EXPECT_FALSE(host_of("https://\u064A\u2603/"));
    EXPECT_FALSE(host_of("https://\u2603\u064A/"));
    EXPECT_FALSE(host_of("https://\u064A-/"));
    EXPECT_FALSE(host_of("https://-\u064A/"));
    EXPECT_EQ(host_of("https://\u064A-\u064A/"), "xn----yocb");
    EXPECT_EQ(host_of("https://\u064A.example/"), "xn--mhb.example");
}

TEST(UrlIdna, LabelsLongerThanDnsAllowsAreEncoded) {
    std::string label(70, 'x');
    EXPECT_EQ(host_of("https://" + label + "\u00DF.example/"), "xn--" + label + "-ztf.example");
}

TEST(UrlIdna, LatinAndFullWidthLettersAreMapped) {
    EXPECT_EQ(host_of("https://CAF\u00C9.example/"), "xn--caf-dma.example");
    EXPECT_EQ(host_of("https://cafe\u0301.example/"), "xn--caf-dma.example");
    EXPECT_EQ(host_of("https://\uFF25\uFF38\uFF41mple.com/"), "example.com");
    EXPECT_FALSE(host_of("https://a\uFF05b.com/"));
    EXPECT_EQ(host_of("https://caf\u00D7.example/"), "xn--caf-bka.example");
}

TEST(UrlIdna, HugeLabelsFailQuickly) {
    // Punycode is quadratic in the label; 100 000 distinct symbols took a second. Nothing
    // beyond 4096 code points reaches the IDNA library (ICU encodes at most 1000).
    std::string label;
    for (int i = 0; i < 5000; ++i) label += "\u2603";
    EXPECT_FALSE(host_of("https://" + label + "/"));
    EXPECT_TRUE(host_of("https://" + label.substr(0, 1000 * 3) + "/"));
    // ASCII is only lower-cased, however long.
    std::string ace = "xn--" + std::string(100000, 'b');
    EXPECT_EQ(host_of("https://" + ace + "/"), ace);
}

TEST(UrlIdna, AsciiDomainsAreAcceptedWhateverToAsciiSays) {
    const HostCase cases[] = {
        {"xn--a.example", "xn--a.example"}, {"XN--ZZZ.Example", "xn--zzz.example"},
        {"xn--a.\u00E9", std::nullopt},     {"\u2603.xn--a", std::nullopt},
        {"xn--a%25", std::nullopt},
    };
    check_hosts(cases);
}

TEST(UrlIdna, CurrentUnicodeMappingsAndRules) {
    const HostCase cases[] = {
        {"FA\u1E9E.de", "xn--fa-hia.de"},              // capital sharp s is not "ss"
        {"\u10A0\u10A1.example", "xn--rkjc.example"},  // Georgian capitals
        {"\u10C7.example", "xn--vlj.example"},
        {"\u1100\u1161.example", "xn--o39a.example"},  // conjoining jamo compose
        {"<\u0338.example", "xn--gdh.example"},        // normalised before the check
        {"a\u05D0.example", std::nullopt},             // bidi rule inside a label
        {"look\u05BEout.net", std::nullopt},
        {"a\u200Db.example", std::nullopt},  // a joiner out of context
    };
    check_hosts(cases);
}

TEST(UrlIdna, MappedFullStopsSeparateLabels) {
    EXPECT_EQ(host_of("https://example\u3002com/"), "example.com");
    EXPECT_EQ(host_of("https://EXAMPLE\uFF0Ecom/"), "example.com");
}

}  // namespace
