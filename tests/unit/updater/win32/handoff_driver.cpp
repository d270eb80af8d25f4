// Runs the Windows hand-off of a package file the way the update task does, in a real process:
//   handoff_driver <package> <temp root> <record file> [launch arguments...]
// Ends with status 0 when the installer was started, 3 when the hand-off returned an error.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "install.h"

namespace {

std::string utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

void record(const std::wstring& file, const std::string& line) {
    std::ofstream(std::filesystem::path(file), std::ios::binary | std::ios::app) << line << "\n";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    std::wstring record_file = argv[3];
    std::ifstream in(std::filesystem::path(argv[1]), std::ios::binary);
    std::string package((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    InstallRequest request;
    request.product_name = "The Corvel";
    request.version = "0.6.0";
    request.temp_root = argv[2];
    request.process_args.push_back(utf8(argv[0]));
    for (int i = 4; i < argc; ++i) request.process_args.push_back(utf8(argv[i]));
    request.hooks.before_exit = [&] { record(record_file, "windows hidden"); };
    request.hooks.windows_back = [&] { record(record_file, "windows shown"); };
    request.hooks.exit_process = [&](int status) {
        record(record_file, "exit " + std::to_string(status));
        std::exit(status);
    };
    auto result = install_package(package, request);
    record(record_file, result ? "returned" : "error: " + result.error().message);
    return 3;
}
