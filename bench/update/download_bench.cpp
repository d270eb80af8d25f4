// Downloads and verifies one package from a loopback server, then reports the peak memory:
//   update_download_bench <url> <k.pub> <package.minisig> <ca.pem>
// Prints seconds, package bytes, peak resident bytes before and after the download.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "bench_files.h"
#include "download.h"

namespace {

long peak_resident_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    UpdateOffer offer;
    offer.download_url = argv[1];
    offer.settings.pubkey = base64_of_file(argv[2]);
    offer.signature = base64_of_file(argv[3]);
    offer.env.ca_file_for_testing = argv[4];
    long before = peak_resident_bytes();
    auto start = std::chrono::steady_clock::now();
    auto package = download_verified_package(offer, nullptr, nullptr);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!package) {
        std::fprintf(stderr, "download failed: %s\n", package.error().message.c_str());
        return 1;
    }
    std::printf("%.3f %zu %ld %ld\n", took.count(), package->size(), before, peak_resident_bytes());
    return 0;
}
