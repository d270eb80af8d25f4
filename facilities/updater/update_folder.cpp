/*
 * Creates the installer's temporary folder under a fresh random name and writes files into it
 * without overwriting. create_update_folder asks the given source for suffixes until creating a
 * folder succeeds, and stops on any error other than an existing name. write_new_file refuses a
 * path that already exists.
 */
#include "update_folder.h"

#include <fstream>
#include <system_error>

namespace {

// Enough draws that only a broken random source or an unwritable folder runs out of them.
constexpr int MAX_DRAWS = 1000;

}  // namespace

std::filesystem::path utf8_path(std::string_view text) {
    // Building from char8_t text makes the path read the bytes as UTF-8 rather than in the native
    // narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

Result<std::filesystem::path> create_update_folder(const std::filesystem::path& temp_root,
                                                   std::string_view product,
                                                   std::string_view version,
                                                   const SuffixSource& draw_suffix) {
    std::string stem = std::string(product) + "-" + std::string(version) + "-updater-";
    for (int i = 0; i < MAX_DRAWS; ++i) {
        std::filesystem::path candidate = temp_root / utf8_path(stem + draw_suffix());
        std::error_code ec;
        // A name already taken either returns false with no error or reports file_exists, and both
        // cases draw again.
        if (std::filesystem::create_directory(candidate, ec)) return candidate;
        if (ec && ec != std::errc::file_exists) {
            return fail("cannot create the update folder " + candidate.string() + ": " +
                        ec.message());
        }
    }
    return fail("no free name for the update folder in " + temp_root.string());
}

Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    // symlink_status also counts a dangling symbolic link as existing.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        return fail("the file " + path.string() + " exists already");
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed final flush count as a write error.
    out.close();
    if (!out) return fail("cannot write " + path.string());
    return {};
}
