/*
 * Extracts a ZIP archive held in memory into a folder with libzip. The archive is opened with
 * consistency checks. checked_entries then validates every entry's name, encryption, compression
 * and size before extract_entry writes anything, so a bad entry anywhere leaves nothing written.
 * ZipCloser lets unique_ptr own the archive and file handles, so every error return releases them.
 */
#include "zip_package.h"

#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "update_folder.h"

namespace {

struct ZipCloser {
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t* z) const { zip_discard(z); }
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipCloser>;

// An entry that passed every check, with its libzip index, its name and its uncompressed size.
struct Entry {
    zip_uint64_t index;
    std::string name;
    zip_uint64_t size;
};

Result<ZipPtr> open_archive(std::string_view archive) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0 the source reads the caller's bytes in place and never frees them, so archive's
    // bytes must outlive the returned handle.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (source == nullptr) return fail("cannot read the ZIP package");
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (z == nullptr) {
        // A failed open leaves the source with the caller, so it is freed here.
        zip_source_free(source);
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail("the ZIP package is unreadable: " + message);
    }
    zip_error_fini(&error);
    return ZipPtr(z);
}

Result<std::vector<Entry>> checked_entries(zip_t* z, std::size_t archive_size) {
    std::vector<Entry> entries;
    zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            (st.valid & ZIP_STAT_NAME) == 0) {
            return fail("the ZIP package has an unreadable entry");
        }
        std::string name = st.name;
        if (!is_safe_entry_name(name))
            return fail("the ZIP package has an unsafe entry name: " + name);
        if (st.encryption_method != ZIP_EM_NONE)
            return fail("the ZIP entry " + name + " is encrypted");
        // Only ZIP_CM_STORE passes, so an entry's bytes in the archive are the file's bytes.
        if (st.comp_method != ZIP_CM_STORE) return fail("the ZIP entry " + name + " is compressed");
        // A stored entry cannot be larger than the archive that holds it.
        if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > archive_size) {
            return fail("the ZIP entry " + name + " has an impossible size");
        }
        entries.push_back({static_cast<zip_uint64_t>(i), std::move(name), st.size});
    }
    return entries;
}

Result<void> extract_entry(zip_t* z, const Entry& entry, const std::filesystem::path& folder) {
    std::filesystem::path target = folder / utf8_path(entry.name);
    std::error_code ec;
    // A name ending in "/" is a directory entry: it only creates the folder and writes no file.
    if (entry.name.ends_with('/')) {
        std::filesystem::create_directories(target, ec);
        return ec ? fail("cannot create " + target.string() + ": " + ec.message()) : Result<void>{};
    }
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return fail("cannot create " + target.parent_path().string() + ": " + ec.message());
    ZipFilePtr file(zip_fopen_index(z, entry.index, 0));
    if (!file) return fail("cannot open the ZIP entry " + entry.name);
    // The buffer is sized from the checked size, which is at most archive.size(). A short read
    // counts as a failure.
    std::string bytes(entry.size, '\0');
    if (zip_fread(file.get(), bytes.data(), bytes.size()) !=
        static_cast<zip_int64_t>(bytes.size())) {
        return fail("cannot read the ZIP entry " + entry.name);
    }
    return write_new_file(target, bytes);
}

}  // namespace

Result<void> extract_stored_zip(std::string_view archive, const std::filesystem::path& folder) {
    auto z = open_archive(archive);
    if (!z) return std::unexpected(z.error());
    auto entries = checked_entries(z->get(), archive.size());
    if (!entries) return std::unexpected(entries.error());
    for (const auto& entry : *entries) {
        // Entries are written in archive order, and the first failure stops the loop with earlier
        // entries already on disk.
        if (auto r = extract_entry(z->get(), entry, folder); !r) return r;
    }
    return {};
}
