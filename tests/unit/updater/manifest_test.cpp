/*
 * Tests parse_update_manifest and the strict JSON reader beneath it. A manifest is either an
 * object or a six-element array. The object carries a top-level url and signature, a platforms
 * table, or both. Parsing strips leading lower-case v characters from the version and requires
 * semver. It requires RFC 3339 dates with an offset and absolute URLs, and rejects duplicate keys
 * anywhere in the known members, as well as trailing text. parse_strict_json reports duplicate
 * keys by path and has to cope with very deep nesting.
 */
#include "manifest.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* ENTRY = R"({"url": "https://dl.test/a.exe", "signature": "c2ln"})";

// The extra text goes after the platforms member and before the closing brace, so it must begin
// with a comma to stay valid JSON.
std::string per_platform(const std::string& extra = "") {
    return R"({"version": "0.6.0", "platforms": {"windows-x86_64": )" + std::string(ENTRY) + "}" +
           extra + "}";
}

TEST(ManifestReader, AcceptsTheDocumentForms) {
    struct Case {
        const char* name;
        std::string text;
        const char* version;
    };
    // The array order is version, notes, pub_date, platforms, url, signature. Dates accept a
    // lower-case t, second 60, a fraction and a numeric offset. Duplicate keys inside unknown
    // members don't matter.
    const std::vector<Case> cases = {
        {"per platform", per_platform(), "0.6.0"},
        {"single form", R"({"version": "1.0.0", "url": "https://dl.test/x", "signature": "s"})",
         "1.0.0"},
        {"name instead of version",
         R"({"name": "1.0.0", "url": "https://dl.test/x", "signature": "s"})", "1.0.0"},
        {"leading v removed",
         R"({"version": "v0.6.0", "url": "https://dl.test/x", "signature": "s"})", "0.6.0"},
        {"every leading v removed",
         R"({"version": "vvv0.6.0-rc.1+b", "url": "https://dl.test/x", "signature": "s"})",
         "0.6.0-rc.1+b"},
        {"nulls for optional members",
         R"({"version": "1.0.0", "notes": null, "pub_date": null, "platforms": null,
             "url": "https://dl.test/x", "signature": "s"})",
         "1.0.0"},
        {"unknown members ignored, even with duplicates inside",
         R"({"version": "1.0.0", "extra": {"a": 1, "a": 2}, "url": "https://dl.test/x", "signature": "s"})",
         "1.0.0"},
        {"six-element array",
         R"(["1.0.0", "notes", "2024-05-01T10:00:00Z", null, "https://dl.test/x", "s"])", "1.0.0"},
        {"array with platforms",
         R"(["v2.0.0", null, null, {"linux-x86_64": )" + std::string(ENTRY) + R"(}, null, null])",
         "2.0.0"},
        {"pub_date with fraction and offset",
         R"({"version": "1.0.0", "pub_date": "2024-02-29t23:59:60.123+05:30", "url": "https://dl.test/x", "signature": "s"})",
         "1.0.0"},
        {"platform entry members beyond url and signature",
         R"({"version": "1.0.0", "platforms": {"p": {"url": "https://x.test/", "signature": "s", "size": 3}}})",
         "1.0.0"},
    };
    for (const auto& c : cases) {
        auto m = parse_update_manifest(c.text);
        ASSERT_TRUE(m) << c.name << ": " << m.error().message;
        // semver_text prints the parsed version, so vvv0.6.0-rc.1+b comes back as 0.6.0-rc.1+b.
        EXPECT_EQ(semver_text(m->version), c.version) << c.name;
    }
}

TEST(ManifestReader, RejectsInvalidDocuments) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Duplicate keys fail at the top level, in the platforms table and inside entries of either
    // form. The top-level url is checked even when platforms are present. The array must have
    // exactly six elements. A date-only or offset-less pub_date fails, as does February 29 in a
    // non-leap year.
    const std::vector<Case> cases = {
        {"no version", R"({"url": "https://dl.test/x", "signature": "s"})"},
        {"version and name",
         R"({"version": "1.0.0", "name": "1.0.0", "url": "https://dl.test/x", "signature": "s"})"},
        {"duplicate version",
         R"({"version": "1.0.0", "version": "1.0.0", "url": "https://dl.test/x", "signature": "s"})"},
        {"duplicate url",
         R"({"version": "1.0.0", "url": "https://dl.test/x", "url": "https://dl.test/x", "signature": "s"})"},
        {"duplicate platform key", R"({"version": "1.0.0", "platforms": {"p": )" +
                                       std::string(ENTRY) + R"(, "p": )" + ENTRY + "}}"},
        {"duplicate in platform entry",
         R"({"version": "1.0.0", "platforms": {"p": {"url": "https://a.test/", "url": "https://b.test/", "signature": "s"}}})"},
        {"duplicate in array form entry",
         R"(["1.0.0", null, null, {"p": {"url": "https://a.test/", "signature": "s", "signature": "t"}}, null, null])"},
        {"version not semver",
         R"({"version": "1.0", "url": "https://dl.test/x", "signature": "s"})"},
        {"upper-case V", R"({"version": "V1.0.0", "url": "https://dl.test/x", "signature": "s"})"},
        {"version number", R"({"version": 1, "url": "https://dl.test/x", "signature": "s"})"},
        {"notes not a string",
         R"({"version": "1.0.0", "notes": 3, "url": "https://dl.test/x", "signature": "s"})"},
        {"pub_date not RFC 3339",
         R"({"version": "1.0.0", "pub_date": "2024-05-01", "url": "https://dl.test/x", "signature": "s"})"},
        {"pub_date bad day",
         R"({"version": "1.0.0", "pub_date": "2023-02-29T00:00:00Z", "url": "https://dl.test/x", "signature": "s"})"},
        {"pub_date no offset",
         R"({"version": "1.0.0", "pub_date": "2024-05-01T10:00:00", "url": "https://dl.test/x", "signature": "s"})"},
        {"single form without signature", R"({"version": "1.0.0", "url": "https://dl.test/x"})"},
        {"single form without url", R"({"version": "1.0.0", "signature": "s"})"},
        {"url not absolute", R"({"version": "1.0.0", "url": "/x", "signature": "s"})"},
        {"top url bad even with platforms",
         R"({"version": "1.0.0", "url": "nope", "platforms": {}})"},
        {"platforms not an object", R"({"version": "1.0.0", "platforms": []})"},
        {"entry without signature",
         R"({"version": "1.0.0", "platforms": {"p": {"url": "https://a.test/"}}})"},
        {"entry url not absolute",
         R"({"version": "1.0.0", "platforms": {"p": {"url": "a", "signature": "s"}}})"},
        {"entry not an object", R"({"version": "1.0.0", "platforms": {"p": "https://a.test/"}})"},
        {"array of five", R"(["1.0.0", null, null, null, "https://dl.test/x"])"},
        {"array of seven", R"(["1.0.0", null, null, null, "https://dl.test/x", "s", null])"},
        {"a string", R"("1.0.0")"},
        {"not JSON", "{version: 1}"},
        {"trailing garbage", per_platform() + "x"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parse_update_manifest(c.text)) << c.name;
    }
}

TEST(ManifestReader, KeepsTheFieldsOfBothForms) {
    auto m = parse_update_manifest(
        R"({"version": "0.6.0", "notes": "n", "pub_date": "2024-05-01T10:00:00Z",
            "url": "https://top.test/x", "signature": "top",
            "platforms": {"windows-x86_64": {"url": "https://p.test/y", "signature": "p"}}})");
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->notes, "n");
    EXPECT_EQ(m->pub_date, "2024-05-01T10:00:00Z");
    EXPECT_EQ(m->url, "https://top.test/x");
    ASSERT_TRUE(m->platforms);
    EXPECT_EQ(m->platforms->at("windows-x86_64").url, "https://p.test/y");
    // raw_text keeps the document text exactly as given, spacing included.
    EXPECT_NE(m->raw_text.find(R"("notes": "n")"), std::string::npos);
}

TEST(StrictJson, TellsNotJsonFromDuplicates) {
    EXPECT_FALSE(parse_strict_json("[1,"));
    EXPECT_FALSE(parse_strict_json(""));
    // Duplicates are returned as key paths in the order they occur, with an array position written
    // as a decimal string such as "0".
    auto doc = parse_strict_json(R"({"a": {"b": [{"c": 1, "c": 2}]}, "a": 0})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->duplicates, (std::vector<JsonPath>{{"a", "b", "0", "c"}, {"a"}}));
}

TEST(StrictJson, ReadsDeepNestingWithoutRecursion) {
    // 100000 levels of nesting must parse, and the outer value must be an array.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto doc = parse_strict_json(deep);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->value.is_array());
}

}  // namespace
