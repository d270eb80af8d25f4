// Verifies a package held in memory, the way the updater does after a download:
//   update_verify_bench <k.pub> <package.minisig> <package> <repeats>
// Prints the best time and the throughput.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_files.h"
#include "minisign.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    std::string key = base64_of_file(argv[1]);
    std::string signature = base64_of_file(argv[2]);
    std::string package = read_whole_file(argv[3]);
    int repeats = std::stoi(argv[4]);
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto ok = minisign_verify(key, signature, package);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok) {
            std::fprintf(stderr, "verification failed: %s\n", ok.error().message.c_str());
            return 1;
        }
        best = std::min(best, took.count());
    }
    std::printf("%.4f %.1f\n", best, static_cast<double>(package.size()) / best / 1048576.0);
    return 0;
}
