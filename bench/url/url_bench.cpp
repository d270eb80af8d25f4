// URLs parsed per second: our parser, GLib's GUri and curl's URL API, on the inputs of
// the URL standard's test data (with their bases where the peer can take one) and on the
// shell's own kinds of input (shell_inputs.json: web addresses, deep links, international
// hosts). ada, the fourth peer, runs in Node (ada_bench.mjs).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <glib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "url.h"

namespace {

// One benchmark input: the text to parse and, for test-data cases, the base to resolve it against.
struct Input {
    std::string text;
    std::string base;  // empty when the case has none
};

nlohmann::json load_json(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

// Non-object entries are skipped. A base is kept only when it is a string, so a null or absent
// base gives "" and the input is parsed alone.
std::vector<Input> test_data_inputs() {
    std::vector<Input> out;
    for (const auto& c :
         load_json(std::string(CORVEL_SHARED_DIR) + "/fixtures/url/urltestdata.json")) {
        if (!c.is_object()) continue;
        std::string input = c.at("input").get<std::string>();
        // curl and GLib take C strings; every peer gets the same inputs.
        if (input.find('\0') != std::string::npos) continue;
        auto base = c.find("base");
        out.push_back(
            {input, base != c.end() && base->is_string() ? base->get<std::string>() : ""});
    }
    return out;
}

// Reads one named array of URL strings; at() throws if the kind is missing. None of these inputs
// has a base.
std::vector<Input> shell_inputs(const char* kind) {
    std::vector<Input> out;
    nlohmann::json kinds = load_json(CORVEL_BENCH_DIR "/shell_inputs.json");
    for (const auto& url : kinds.at(kind)) {
        out.push_back({url.get<std::string>(), ""});
    }
    return out;
}

enum class Set { test_data, web, deep_links, international };

// Loaded once per set, outside every timed loop.
const std::vector<Input>& inputs_of(Set set) {
    // Function-local statics: on the first call all four sets are loaded, whichever one is asked
    // for, and later calls reuse them.
    static const std::vector<Input> test_data = test_data_inputs();
    static const std::vector<Input> web = shell_inputs("web");
    static const std::vector<Input> deep_links = shell_inputs("deep_links");
    static const std::vector<Input> international = shell_inputs("international");
    switch (set) {
        case Set::test_data:
            return test_data;
        case Set::web:
            return web;
        case Set::deep_links:
            return deep_links;
        case Set::international:
            return international;
    }
    // Unreachable with the four enumerators; it keeps the function from ending without a return.
    return test_data;
}

// Reports throughput per URL rather than per iteration. Each iteration parses every input, so 200
// inputs over 1000 iterations count 200000 items.
void count(benchmark::State& state, const std::vector<Input>& inputs) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
    state.counters["urls_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * inputs.size()), benchmark::Counter::kIsRate);
}

// Bases are parsed once before the timed loop, so only the parse against a ready base is measured.
// A base that fails to parse makes its input parse alone.
void BM_corvel_parse_url(benchmark::State& state, Set set) {
    const std::vector<Input>& inputs = inputs_of(set);
    std::vector<std::optional<Url>> bases;
    for (const Input& in : inputs) {
        Result<Url> base = parse_url(in.base);
        bases.push_back(in.base.empty() || !base ? std::nullopt : std::optional<Url>(*base));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            Result<Url> url =
                bases[i] ? parse_url(inputs[i].text, *bases[i]) : parse_url(inputs[i].text);
            benchmark::DoNotOptimize(url);
        }
    }
    count(state, inputs);
}

// As Node's URL takes a base: as text, parsed with every input.
void BM_corvel_parse_url_and_base(benchmark::State& state, Set set) {
    const std::vector<Input>& inputs = inputs_of(set);
    for (auto _ : state) {
        for (const Input& in : inputs) {
            if (in.base.empty()) {
                benchmark::DoNotOptimize(parse_url(in.text));
                continue;
            }
            // Here the base is parsed again on every iteration and timed. An input whose base
            // fails is skipped, not parsed alone as in BM_corvel_parse_url.
            Result<Url> base = parse_url(in.base);
            if (base) benchmark::DoNotOptimize(parse_url(in.text, *base));
        }
    }
    count(state, inputs);
}

// Bases are parsed once up front; a failed base leaves nullptr, so that input parses alone. Each
// result is freed inside the loop, so allocation and release are part of the timing.
void BM_glib_g_uri_parse(benchmark::State& state, Set set) {
    const std::vector<Input>& inputs = inputs_of(set);
    std::vector<GUri*> bases;
    for (const Input& in : inputs) {
        bases.push_back(in.base.empty() ? nullptr
                                        : g_uri_parse(in.base.c_str(), G_URI_FLAGS_NONE, nullptr));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            GUri* uri = bases[i] ? g_uri_parse_relative(bases[i], inputs[i].text.c_str(),
                                                        G_URI_FLAGS_NONE, nullptr)
                                 : g_uri_parse(inputs[i].text.c_str(), G_URI_FLAGS_NONE, nullptr);
            benchmark::DoNotOptimize(uri);
            if (uri) g_uri_unref(uri);
        }
    }
    for (GUri* base : bases) {
        if (base) g_uri_unref(base);
    }
    count(state, inputs);
}

// curl takes no separate base. The base is set into a handle up front, and each input is applied
// to a fresh copy of it. CURLU_NON_SUPPORT_SCHEME accepts schemes curl does not handle, so every
// input is attempted.
void BM_curl_url_set(benchmark::State& state, Set set) {
    const std::vector<Input>& inputs = inputs_of(set);
    std::vector<CURLU*> bases;
    for (const Input& in : inputs) {
        CURLU* base = nullptr;
        if (!in.base.empty()) {
            base = curl_url();
            curl_url_set(base, CURLUPART_URL, in.base.c_str(), CURLU_NON_SUPPORT_SCHEME);
        }
        bases.push_back(base);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            // A relative reference resolves against the URL already in the handle.
            CURLU* url = bases[i] ? curl_url_dup(bases[i]) : curl_url();
            CURLUcode rc =
                curl_url_set(url, CURLUPART_URL, inputs[i].text.c_str(), CURLU_NON_SUPPORT_SCHEME);
            // Only the return code is kept. Dup, set and cleanup all happen inside the loop, so
            // all three are timed.
            benchmark::DoNotOptimize(rc);
            curl_url_cleanup(url);
        }
    }
    for (CURLU* base : bases) curl_url_cleanup(base);
    count(state, inputs);
}

}  // namespace

// Only the test data has bases, so the variant that parses the base with each input is registered
// for it alone.
BENCHMARK_CAPTURE(BM_corvel_parse_url, testdata, Set::test_data);
BENCHMARK_CAPTURE(BM_corvel_parse_url_and_base, testdata, Set::test_data);
BENCHMARK_CAPTURE(BM_glib_g_uri_parse, testdata, Set::test_data);
BENCHMARK_CAPTURE(BM_curl_url_set, testdata, Set::test_data);
BENCHMARK_CAPTURE(BM_corvel_parse_url, web, Set::web);
BENCHMARK_CAPTURE(BM_glib_g_uri_parse, web, Set::web);
BENCHMARK_CAPTURE(BM_curl_url_set, web, Set::web);
BENCHMARK_CAPTURE(BM_corvel_parse_url, deep_links, Set::deep_links);
BENCHMARK_CAPTURE(BM_glib_g_uri_parse, deep_links, Set::deep_links);
BENCHMARK_CAPTURE(BM_curl_url_set, deep_links, Set::deep_links);
BENCHMARK_CAPTURE(BM_corvel_parse_url, international, Set::international);
BENCHMARK_CAPTURE(BM_glib_g_uri_parse, international, Set::international);
BENCHMARK_CAPTURE(BM_curl_url_set, international, Set::international);
BENCHMARK_MAIN();
