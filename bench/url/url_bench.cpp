// URLs parsed per second: our parser, GLib's GUri and curl's URL API, on the inputs of
// the URL standard's test data (with their bases where the peer can take one).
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

struct Input {
    std::string text;
    std::string base;  // empty when the case has none
};

const std::vector<Input>& inputs() {
    static const std::vector<Input> all = [] {
        std::ifstream in(std::string(CORVEL_SHARED_DIR) + "/fixtures/url/urltestdata.json");
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json cases = nlohmann::json::parse(text.str(), nullptr, false);
        std::vector<Input> out;
        for (const auto& c : cases) {
            if (!c.is_object()) continue;
            std::string input = c["input"].get<std::string>();
            // curl and GLib take C strings; both peers get the same inputs.
            if (input.find('\0') != std::string::npos) continue;
            out.push_back({input, c["base"].is_string() ? c["base"].get<std::string>() : ""});
        }
        return out;
    }();
    return all;
}

void count(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs().size()));
    state.counters["urls_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * inputs().size()), benchmark::Counter::kIsRate);
}

void BM_corvel_parse_url(benchmark::State& state) {
    std::vector<std::optional<Url>> bases;
    for (const Input& in : inputs()) {
        Result<Url> base = parse_url(in.base);
        bases.push_back(in.base.empty() || !base ? std::nullopt : std::optional<Url>(*base));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < inputs().size(); ++i) {
            Result<Url> url =
                bases[i] ? parse_url(inputs()[i].text, *bases[i]) : parse_url(inputs()[i].text);
            benchmark::DoNotOptimize(url);
        }
    }
    count(state);
}

void BM_glib_g_uri_parse(benchmark::State& state) {
    std::vector<GUri*> bases;
    for (const Input& in : inputs()) {
        bases.push_back(in.base.empty() ? nullptr
                                        : g_uri_parse(in.base.c_str(), G_URI_FLAGS_NONE, nullptr));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < inputs().size(); ++i) {
            GUri* uri = bases[i] ? g_uri_parse_relative(bases[i], inputs()[i].text.c_str(),
                                                        G_URI_FLAGS_NONE, nullptr)
                                 : g_uri_parse(inputs()[i].text.c_str(), G_URI_FLAGS_NONE, nullptr);
            benchmark::DoNotOptimize(uri);
            if (uri) g_uri_unref(uri);
        }
    }
    for (GUri* base : bases) {
        if (base) g_uri_unref(base);
    }
    count(state);
}

void BM_curl_url_set(benchmark::State& state) {
    std::vector<CURLU*> bases;
    for (const Input& in : inputs()) {
        CURLU* base = nullptr;
        if (!in.base.empty()) {
            base = curl_url();
            curl_url_set(base, CURLUPART_URL, in.base.c_str(), CURLU_NON_SUPPORT_SCHEME);
        }
        bases.push_back(base);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < inputs().size(); ++i) {
            // A relative reference resolves against the URL already in the handle.
            CURLU* url = bases[i] ? curl_url_dup(bases[i]) : curl_url();
            CURLUcode rc = curl_url_set(url, CURLUPART_URL, inputs()[i].text.c_str(),
                                        CURLU_NON_SUPPORT_SCHEME);
            benchmark::DoNotOptimize(rc);
            curl_url_cleanup(url);
        }
    }
    for (CURLU* base : bases) curl_url_cleanup(base);
    count(state);
}

}  // namespace

BENCHMARK(BM_corvel_parse_url);
BENCHMARK(BM_glib_g_uri_parse);
BENCHMARK(BM_curl_url_set);
BENCHMARK_MAIN();
