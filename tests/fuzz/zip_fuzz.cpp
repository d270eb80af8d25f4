// The ZIP package reader on arbitrary archives, extracting into one scratch folder per process.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "install.h"
#include "zip_package.h"

namespace {

const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvel-zip-fuzz-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view archive(reinterpret_cast<const char*>(data), size);
    auto folder = scratch() / "out";
    std::filesystem::create_directories(folder);
    if (extract_stored_zip(archive, folder)) (void)find_installer(folder);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    // Nothing may ever be written beside the extraction folder.
    if (std::filesystem::directory_iterator(scratch()) != std::filesystem::directory_iterator())
        __builtin_trap();
    return 0;
}
