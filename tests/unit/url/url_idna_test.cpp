// International hosts beyond the shared test data: where the IDNA lookup's own rules
// differ from UTS #46 as the URL standard uses it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url.h"

namespace {

std::optional<std::string> host_of(const std::string& input) {
    Result<Url> url = parse_url(input);
    if (!url) return std::nullopt;
    return url->host;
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

TEST(UrlIdna, LatinAndFullWidthLettersMapWithoutTheLookup) {
    EXPECT_EQ(host_of("https://CAF\u00C9.example/"), "xn--caf-dma.example");
    EXPECT_EQ(host_of("https://cafe\u0301.example/"), "xn--caf-dma.example");
    EXPECT_EQ(host_of("https://\uFF25\uFF38\uFF41mple.com/"), "example.com");
    EXPECT_FALSE(host_of("https://a\uFF05b.com/"));
    EXPECT_EQ(host_of("https://caf\u00D7.example/"), "xn--caf-bka.example");
}

TEST(UrlIdna, HugeInternationalLabelsFailQuickly) {
    // Punycode is quadratic in the label; 100 000 distinct symbols took a second.
    std::string label;
    for (int i = 0; i < 5000; ++i) label += "\u2603";
    EXPECT_FALSE(host_of("https://" + label + "/"));
    EXPECT_TRUE(host_of("https://" + label.substr(0, 4096 * 3) + "/"));
    std::string ace = "xn--" + std::string(100000, 'b');
    EXPECT_FALSE(host_of("https://" + ace + "/"));
}

TEST(UrlIdna, MappedFullStopsSeparateLabels) {
    EXPECT_EQ(host_of("https://example\u3002com/"), "example.com");
    EXPECT_EQ(host_of("https://EXAMPLE\uFF0Ecom/"), "example.com");
}

}  // namespace
