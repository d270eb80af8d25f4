// The build step's page handling: defines substituted, the inline script found.
#include "page_transform.h"

#include <gtest/gtest.h>

namespace {

TEST(SubstituteDefines, ReplacesEveryTokenWithAnEscapedValue) {
    const auto page = substitute_defines(R"(<script>var a = "@T@", b = "@T@";</script>)",
                                         {{"T", "https://x.example/a?b=\"c\"&d</script>"}});
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page,
              R"(<script>var a = "https://x.example/a?b=\u0022c\u0022\u0026d\u003c/script\u003e", )"
              R"(b = "https://x.example/a?b=\u0022c\u0022\u0026d\u003c/script\u003e";</script>)");
}

TEST(SubstituteDefines, LeftOverTokenFails) {
    // A misspelt token has no matching define, so substitution fails, and the message quotes the
    // whole token with its at-signs.
    const auto page = substitute_defines("var a = \"@OFFLINE_DEFAULT_TARGTE@\";", {{"T", "x"}});
    ASSERT_FALSE(page.has_value());
    EXPECT_NE(page.error().message.find("@OFFLINE_DEFAULT_TARGTE@"), std::string::npos);
}

TEST(SubstituteDefines, StyleRulesAreNotTokens) {
    // Two at-signs with CSS text between them are not treated as a token, so a page's at-rules
    // pass even with an empty define list.
    const auto page = substitute_defines("@media (x) { a { b: c } } @keyframes k {}", {});
    ASSERT_TRUE(page.has_value());
}

TEST(JsStringEscape, LineBreaksAndSeparatorsCannotEndTheString) {
    EXPECT_EQ(js_string_escape("a\nb\\c'\xE2\x80\xA8\xE2\x80\xA9\xC3\xA9"),
              "a\\u000ab\\u005cc\\u0027\\u2028\\u2029\xC3\xA9");
}

struct ScriptCase {
    std::string page;
    bool ok;
    std::string script;
};

class InlineScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(InlineScript, ExactlyOneScriptWithoutAttributes) {
    const auto& c = GetParam();
    // A page is accepted only with exactly one script element whose opening tag has no attributes.
    // The text between the tags comes back verbatim, whitespace included, and an unclosed tag
    // fails.
    const auto script = inline_script_text(c.page);
    ASSERT_EQ(script.has_value(), c.ok);
    if (c.ok) {
        EXPECT_EQ(*script, c.script);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, InlineScript,
    ::testing::Values(ScriptCase{"<p><script>\n  a();\n  </script></p>", true, "\n  a();\n  "},
                      ScriptCase{"<script></script>", true, ""},
                      ScriptCase{"<p>no script</p>", false, ""},
                      ScriptCase{"<script src=x></script>", false, ""},
                      ScriptCase{"<script>a</script><script>b</script>", false, ""},
                      ScriptCase{"<script>a", false, ""}));

TEST(Sha256Source, KnownDigest) {
    // The expected value is the digest of empty input, quoted and prefixed as a policy hash
    // source.
    EXPECT_EQ(sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

}  // namespace
