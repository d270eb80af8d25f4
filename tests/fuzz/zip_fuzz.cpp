// The ZIP package reader on arbitrary archives. Each archive is extracted into "out", eight
// folders deep in a private tree in the temporary folder; afterwards the whole tree is walked and
// nothing may exist outside "out", and nothing may have appeared where an entry's name points
// outside it (an absolute name, or more ".." than the tree is deep). An installer found in "out"
// is a file directly inside it named ".exe" or ".msi". The tree goes when the process ends.
#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "install.h"
#include "zip_package.h"

namespace {

namespace fs = std::filesystem;

constexpr int DEPTH = 8;

struct Tree {
    fs::path root;
    fs::path out;
};

void remove_tree();

Tree make_tree() {
    std::string pattern = (fs::temp_directory_path() / "corvel-zip-fuzz-XXXXXX").string();
    Tree made{fs::path(::mkdtemp(pattern.data())), {}};
    made.out = made.root;
    for (int i = 0; i < DEPTH; ++i) made.out /= std::to_string(i);
    made.out /= "out";
    fs::create_directories(made.out);
    std::atexit(remove_tree);
    return made;
}

// Never destroyed, so that it is still there when remove_tree runs at exit.
const Tree& tree() {
    static const Tree& t = *new Tree(make_tree());
    return t;
}

void remove_tree() {
    std::error_code ec;
    fs::remove_all(tree().root, ec);
}

[[noreturn]] void finding(const std::string& what, const fs::path& stray) {
    std::fprintf(stderr, "zip_fuzz: %s: %s\n", what.c_str(), stray.c_str());
    std::error_code ec;
    fs::remove_all(stray, ec);
    remove_tree();
    std::abort();
}

bool inside(const fs::path& path, const fs::path& folder) {
    auto relative = path.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Where the archive's names point outside "out", read here with libzip alone, and which of those
// places are free before the extraction.
std::vector<fs::path> free_places_outside(std::string_view archive) {
    std::vector<fs::path> places;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* z = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (source && !z) zip_source_free(source);
    zip_error_fini(&error);
    if (!z) return places;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name == nullptr) continue;
        fs::path place = (tree().out / name).lexically_normal();
        std::error_code ec;
        if (!inside(place, tree().out) && !fs::exists(fs::symlink_status(place, ec)))
            places.push_back(place);
    }
    zip_discard(z);
    return places;
}

void check_tree() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree().root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        bool chain = tree().out.string().starts_with(path.string() + "/");
        if (!chain && !inside(path, tree().out)) finding("written outside the output folder", path);
    }
}

void check_installer(const InstallerFile& installer) {
    auto extension = installer.path.extension();
    bool named = installer.kind == InstallerKind::Nsis ? extension == ".exe" : extension == ".msi";
    if (installer.path.parent_path() != tree().out || !named ||
        !fs::is_regular_file(installer.path))
        finding("not an installer at the top of the output folder", installer.path);
}

// An input that is not a ZIP archive lists entry names, one a line, for an archive written here
// with the names exactly as given: the fuzzer then changes names without having to keep the two
// copies of each name in an archive alike.
std::string archive_of_names(std::string_view names) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (z) zip_source_keep(buffer);  // for reading the archive after zip_close
    std::vector<std::string> lines;
    for (std::size_t at = 0; z && at < names.size() && lines.size() < 64;) {
        std::size_t nl = std::min(names.find('\n', at), names.size());
        lines.emplace_back(names.substr(at, nl - at));
        at = nl + 1;
    }
    for (const auto& name : lines) {
        if (name.ends_with('/')) {
            zip_dir_add(z, name.c_str(), ZIP_FL_ENC_RAW);
        } else if (zip_source_t* file = zip_source_buffer(z, "MZ", 2, 0)) {
            zip_int64_t index = zip_file_add(z, name.c_str(), file, ZIP_FL_ENC_RAW);
            if (index < 0)
                zip_source_free(file);
            else
                zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    std::string archive;
    bool closed = z && zip_close(z) == 0;
    if (z && !closed) zip_discard(z);
    if (closed && zip_source_open(buffer) == 0) {
        char chunk[4096];
        for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
            archive.append(chunk, static_cast<std::size_t>(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string written = input.starts_with("PK") ? std::string() : archive_of_names(input);
    std::string_view archive = input.starts_with("PK") ? input : std::string_view(written);
    auto watched = free_places_outside(archive);
    if (extract_stored_zip(archive, tree().out)) {
        if (auto installer = find_installer(tree().out)) check_installer(*installer);
    }
    check_tree();
    for (const auto& place : watched) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(place, ec)))
            finding("an entry's name reached outside the output folder", place);
    }
    std::error_code ec;
    fs::remove_all(tree().out, ec);
    fs::create_directory(tree().out, ec);
    return 0;
}
