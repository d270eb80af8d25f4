// The embedded page table behind PageProvider.
#include "page_provider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_context.h"
#include "brotli_decode.h"
#include "settings.h"
#include "test_pages.h"

namespace {

// Reads a page as the build writes it out for embedding. Decoding a table entry must reproduce it
// exactly.
std::string served_page(const std::string& name) {
    std::ifstream in(std::string(CORVEL_SERVED_PAGES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string text_of(const std::optional<std::vector<std::uint8_t>>& bytes) {
    // Turns decoded bytes into text, with the marker "<nothing>" for an absent result, so a failed
    // decode prints readably in the comparison.
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<nothing>";
}

TEST(EmbeddedPages, IterateYieldsBothStreamsInTableOrder) {
    const auto provider = make_page_provider(embedded_page_table());
    const auto entries = provider.iterate();
    // Entries are keyed by absolute path, with offline before splash.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "/offline.html");
    EXPECT_EQ(entries[1].key, "/splash.html");
    for (const auto& entry : entries) {
        const auto page = brotli_decode(entry.data);
        // Each stored stream must be shorter than its decoded page, which shows that the table
        // holds compressed data rather than raw text.
        EXPECT_LT(entry.data.size(), page->size()) << "stored compressed";
        EXPECT_EQ(text_of(page), served_page(std::string(entry.key.substr(1))));
    }
}

TEST(EmbeddedPages, LookupIsByExactKey) {
    const auto provider = make_page_provider(embedded_page_table());
    EXPECT_EQ(text_of(provider.get("/splash.html")), served_page("splash.html"));
    EXPECT_EQ(text_of(provider.get("/offline.html")), served_page("offline.html"));
    // Lookup does no normalising: a missing leading slash, a case change, a trailing slash, an
    // unknown page or an empty key all give nothing.
    for (const auto* key : {"splash.html", "/Splash.html", "/splash.html/", "/index.html", ""}) {
        EXPECT_FALSE(provider.get(key).has_value()) << key;
    }
}

TEST(EmbeddedPages, ScriptHashesPerKey) {
    const auto provider = make_page_provider(embedded_page_table());
    EXPECT_TRUE(provider.script_hashes("/nope.html").empty());
    const auto splash = provider.script_hashes("/splash.html");
    ASSERT_EQ(splash.size(), 1u);
    EXPECT_EQ(splash[0].kind, ScriptHashKind::Script);
    EXPECT_TRUE(splash[0].source.starts_with("'sha256-"));
    // at(0) throws if the offline page has no recorded hash, which turns that case into a test
    // failure.
    EXPECT_NE(splash[0].source, provider.script_hashes("/offline.html").at(0).source);
}

TEST(EmbeddedPages, OfflinePageCarriesTheBuildsDefaultTarget) {
    const auto page = served_page("offline.html");
    EXPECT_EQ(page.find("@OFFLINE_DEFAULT_TARGET@"), std::string::npos);
    EXPECT_NE(page.find("\"" + std::string(OFFLINE_DEFAULT_TARGET) + "\""), std::string::npos);
}

TEST(AppContextPages, OutliveTheCallersTable) {
    TestPages pages;
    pages.add("/p.html", "kept");
    // The table is destroyed right after the context is built, so the later reads show that the
    // context keeps its own copy of the pages rather than pointing into the caller's table.
    auto table = std::make_unique<PageTable>(pages.table());
    auto context = build_app_context(*table);
    table.reset();
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(text_of(context->pages.get("/p.html")), "kept");
    EXPECT_EQ(context->pages.iterate().size(), 1u);
}

TEST(BrotliDecode, RejectsDamagedStreams) {
    // The long run of one byte gives an output that exceeds one chunk. The damaged copies then
    // check that extra trailing input, a cut-off end and empty input each fail to decode.
    const std::string page(100000, 'x');
    auto stream = TestPages::compress(page + "end");
    EXPECT_EQ(text_of(brotli_decode(stream)), page + "end") << "larger than one output chunk";
    auto trailing = stream;
    trailing.push_back(0);
    EXPECT_FALSE(brotli_decode(trailing).has_value());
    auto truncated = stream;
    truncated.pop_back();
    EXPECT_FALSE(brotli_decode(truncated).has_value());
    EXPECT_FALSE(brotli_decode({}).has_value());
}

}  // namespace
