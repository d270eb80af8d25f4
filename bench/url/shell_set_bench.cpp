// One round of our parser on the shell-style set (shell_set.py): CPU nanoseconds per URL to
// parse, and to parse and serialise the href, over about 200 ms each. bench/url/run runs its
// rounds interleaved with ada's (shell_set_ada.mjs).
//   shell_set_bench SET_JSON          one round, one line per set and task
//   shell_set_bench SET_JSON --hrefs  every input's href ("failure" when it does not parse)
#include <time.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "url.h"

namespace {

double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

size_t parse_all(const std::vector<std::string>& urls) {
    size_t sink = 0;
    for (const std::string& text : urls) {
        Result<Url> url = parse_url(text);
        sink += url ? url->path.size() : 0;
    }
    return sink;
}

size_t href_all(const std::vector<std::string>& urls) {
    size_t sink = 0;
    for (const std::string& text : urls) {
        Result<Url> url = parse_url(text);
        sink += url ? url_href(*url).size() : 0;
    }
    return sink;
}

template <typename Task>
double ns_per_url(const std::vector<std::string>& urls, Task task) {
    size_t sink = task(urls);  // warm-up
    size_t passes = 0;
    double start = cpu_ns();
    double elapsed = 0;
    while (elapsed < 2e8) {
        sink += task(urls);
        ++passes;
        elapsed = cpu_ns() - start;
    }
    if (sink == 1) std::puts("");
    return elapsed / double(passes * urls.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shell_set_bench SET_JSON [--hrefs]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json sets = nlohmann::json::parse(text.str(), nullptr, false);
    if (!sets.is_object()) {
        std::fprintf(stderr, "%s: not a JSON object\n", argv[1]);
        return 2;
    }
    bool hrefs = argc > 2 && std::string(argv[2]) == "--hrefs";
    for (std::string name : {"web", "deep_links"}) {
        std::vector<std::string> urls = sets.value(name, std::vector<std::string>{});
        if (hrefs) {
            for (const std::string& u : urls) {
                Result<Url> url = parse_url(u);
                std::printf("%s\n", url ? url_href(*url).c_str() : "failure");
            }
            continue;
        }
        std::printf("parse %s %.1f\n", name.c_str(), ns_per_url(urls, parse_all));
        std::printf("href %s %.1f\n", name.c_str(), ns_per_url(urls, href_all));
    }
    return 0;
}
