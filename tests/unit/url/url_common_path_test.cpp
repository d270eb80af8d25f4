// The one-pass reader of common URLs against the state machine: wherever it takes an input,
// it must give exactly the URL the state machine gives.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "parser_common.h"
#include "parser_context.h"

namespace {

// Inputs at the edges of what the one-pass reader takes; each is also mutated below.
const char* const kEdges[] = {
    "https://app.vizuvoziv.com/workspace/8f3a2c/board?view=list&sort=-updated#card-42",
    "HTTPS://App.Example.COM/Path/To/Page?Query=Value",
    "https://app.example.com:443/a",
    "http://localhost:5173/src/main.ts?t=1",
    "http://example.com:0080/",
    "https://example.com:65535/",
    "https://example.com:65536/",
    "https://example.com:/x",
    "https://example.com",
    "https://example.com?q",
    "https://example.com#f",
    "https://example.com./",
    "https://1.2.3.4/",
    "https://a.0x1f/",
    "https://a.09/",
    "https://a.b.9./",
    "https://a..b/",
    "https://./",
    "https://example.com/a/./b/../c",
    "https://example.com/a/%2e%2E/c",
    "https://example.com/.well-known/x",
    "https://example.com/files/Quarterly%20Report.pdf",
    "https://example.com/a?b='c'#d`e",
    "https://example.com/a?b=\"c\"",
    "https://example.com/{a}^b|c",
    "https://example.com/a\\b",
    "https://example.com/ a",
    "https://ex ample.com/",
    "https://user:pass@git.example.com:8443/org/repo.git",
    "https:/example.com/",
    "https:example.com/",
    "https:///example.com/",
    "ws://example.com:80/",
    "wss://example.com:443/",
    "ftp://example.com:21/",
    "file:///etc/passwd",
    "vizuvoziv://chat/42?x=1#top",
    "VIZUVOZIV://Chat/42",
    "vizuvoziv:/settings/notifications",
    "vizuvoziv://invite/ABCD-EFGH?a='b'",
    "vizuvoziv://h:1/",
    "vizuvoziv:///x",
    "vizuvoziv:x",
    "vizuvoziv://",
    "vizuvoziv://a//b",
    "vizuvoziv:/a//b",
    "a+b-c.d://host/p",
};

// Bytes that change what the one-pass reader may take, put in at every position.
constexpr std::string_view kInserted = "./%:@\\ \t0xX#?'`\"^A[]\x7f\xC3";

std::vector<std::string> mutations(std::string_view input) {
    std::vector<std::string> out;
    for (size_t i = 0; i <= input.size(); ++i) {
        if (i < input.size()) {
            out.push_back(std::string(input.substr(0, i)) + std::string(input.substr(i + 1)));
        }
        for (char c : kInserted) {
            out.push_back(std::string(input.substr(0, i)) + c + std::string(input.substr(i)));
        }
    }
    return out;
}

std::vector<std::string> test_data_inputs() {
    std::ifstream in(std::string(CORVEL_SHARED_DIR) + "/fixtures/url/urltestdata.json");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> out;
    for (const auto& c : nlohmann::json::parse(text.str())) {
        if (!c.is_object()) continue;
        // Each read as absolute input, its base too: the one pass never sees a base.
        out.push_back(c.at("input"));
        if (c.contains("base") && c.at("base").is_string()) out.push_back(c.at("base"));
    }
    return out;
}

// The number of inputs the one-pass reader took; fails the test on any disagreement.
size_t check_agreement(const std::vector<std::string>& inputs) {
    size_t taken = 0;
    for (const std::string& input : inputs) {
        Url common;
        if (!url_detail::parse_common_url(input, common)) continue;
        ++taken;
        Result<Url> full = url_detail::run_parser(input, nullptr);
        if (!full) {
            ADD_FAILURE() << "taken, but the state machine refuses: " << input;
        } else if (common != *full) {
            ADD_FAILURE() << "differs from the state machine: " << input << " -> "
                          << url_href(common) << " / " << url_href(*full);
        }
    }
    return taken;
}

TEST(UrlCommonPath, AgreesWithTheStateMachineAtTheEdges) {
    std::vector<std::string> inputs(std::begin(kEdges), std::end(kEdges));
    for (const char* edge : kEdges) {
        for (std::string& m : mutations(edge)) inputs.push_back(std::move(m));
    }
    EXPECT_GT(check_agreement(inputs), 0u);
}

TEST(UrlCommonPath, AgreesWithTheStateMachineOnTheStandardsTestData) {
    std::vector<std::string> inputs = test_data_inputs();
    ASSERT_GT(inputs.size(), 500u);
    EXPECT_GT(check_agreement(inputs), 0u);
}

// The shell's everyday addresses take the one pass: that is where its speed lies.
TEST(UrlCommonPath, TakesTheShellsEverydayAddresses) {
    for (const char* input : {
             "https://app.vizuvoziv.com/",
             "https://app.vizuvoziv.com/api/v2/projects/123/tasks?page=2&per_page=50",
             "https://accounts.example.com/oauth/authorize?redirect_uri=https%3A%2F%2Fa.b%2F",
             "https://app.example.com:443/files/Quarterly%20Report%202026.pdf#p=2",
             "HTTPS://App.Example.COM/Path?Query=Value",
             "http://localhost:5173/src/main.ts?t=1700000000",
             "vizuvoziv://chat/42?x=1#top",
             "vizuvoziv:/settings/notifications",
         }) {
        Url url;
        EXPECT_TRUE(url_detail::parse_common_url(input, url)) << input;
    }
}

}  // namespace
