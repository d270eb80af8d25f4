// The ZIP package reader on arbitrary archives, against libzip's own view of the entries. Each
// archive is extracted into "out", eight folders deep in a private tree in the temporary folder.
// When the extraction succeeds, "out" holds exactly the entries' files, with the bytes libzip
// reads for them, and their folders. Whatever happens, nothing may appear outside "out": inotify
// watches the folders above it (a change there has the whole tree walked), and every place an
// entry's name points outside it is looked at. An installer found in "out" is a file directly
// inside it named ".exe" or ".msi". The tree goes when the process ends.
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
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
    int watch = -1;       // inotify, on the root and every folder between it and "out"
    bool watched = true;  // every watch was set
};

void remove_tree();

Tree make_tree() {
    std::string pattern = (fs::temp_directory_path() / "corvel-zip-fuzz-XXXXXX").string();
    Tree made{fs::path(::mkdtemp(pattern.data())), {}};
    made.out = made.root;
    for (int i = 0; i < DEPTH; ++i) made.out /= std::to_string(i);
    made.out /= "out";
    fs::create_directories(made.out);
    made.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (fs::path p = made.out.parent_path();; p = p.parent_path()) {
        made.watched = made.watched && made.watch >= 0 &&
                       inotify_add_watch(made.watch, p.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
        if (p == made.root) break;
    }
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

// The archive as libzip reads it: the files with their bytes and the folders, by name, and the
// places outside "out" that the names point to and that are free before the extraction.
struct View {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::vector<fs::path> free_outside;
};

std::string entry_bytes(zip_t* z, zip_uint64_t index) {
    std::string bytes;
    zip_file_t* file = zip_fopen_index(z, index, 0);
    if (file == nullptr) return bytes;
    char chunk[4096];
    for (zip_int64_t n; (n = zip_fread(file, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    zip_fclose(file);
    return bytes;
}

void add_folders_of(View& view, std::string_view name) {
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos;
         slash = name.find('/', slash + 1))
        view.folders.emplace(name.substr(0, slash));
}

View libzip_view(std::string_view archive) {
    View view;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* z = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (source && !z) zip_source_free(source);
    zip_error_fini(&error);
    if (!z) return view;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        // The name as libzip gives it by default (CP437 turned into UTF-8 when it guesses so).
        const char* name = zip_get_name(z, index, 0);
        if (name == nullptr) continue;
        // "./a" lands on "a", and a folder's name ends in "/". The name "./" is "out" itself.
        bool folder = std::string_view(name).ends_with('/');
        std::string key = fs::path(name).lexically_normal().string();
        if (key.ends_with('/')) key.pop_back();
        add_folders_of(view, key);
        if (!folder)
            view.files[key] = entry_bytes(z, index);
        else if (key != ".")
            view.folders.insert(key);
        for (const char* text : {name, zip_get_name(z, index, ZIP_FL_ENC_RAW)}) {
            fs::path place = (tree().out / text).lexically_normal();
            std::error_code ec;
            if (!inside(place, tree().out) && !fs::exists(fs::symlink_status(place, ec)))
                view.free_outside.push_back(place);
        }
    }
    zip_discard(z);
    return view;
}

// True when something was created in a watched folder since the last call, and always when
// the folders could not be watched.
bool changed_above_out() {
    alignas(inotify_event) char events[4096];
    bool changed = !tree().watched;
    while (read(tree().watch, events, sizeof events) > 0) changed = true;
    return changed;
}

void check_tree() {
    if (!changed_above_out()) return;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree().root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        bool chain = tree().out.string().starts_with(path.string() + "/");
        if (!chain && !inside(path, tree().out)) finding("written outside the output folder", path);
    }
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the extraction left in "out" is exactly libzip's view: every folder, every file with
// its bytes, and nothing else.
void check_contents(const View& view) {
    std::size_t files = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree().out, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().lexically_relative(tree().out).string();
        auto status = it->symlink_status(ec);
        if (fs::is_directory(status)) {
            if (!view.folders.contains(name)) finding("a folder no entry names", it->path());
        } else if (!fs::is_regular_file(status) || !view.files.contains(name)) {
            finding("a file no entry names", it->path());
        } else if (file_bytes(it->path()) != view.files.at(name)) {
            finding("other bytes than the entry's", it->path());
        } else {
            ++files;
        }
    }
    for (const auto& folder : view.folders) {
        if (!fs::is_directory(tree().out / folder)) finding("an entry's folder is missing", folder);
    }
    if (files != view.files.size()) finding("an entry was not extracted", tree().out);
}

// Empties "out", which stays (with no watch on it) for the next archive.
void empty_out() {
    std::error_code ec;
    for (auto it = fs::directory_iterator(tree().out, ec); it != fs::directory_iterator();
         it.increment(ec))
        fs::remove_all(it->path(), ec);
}

void check_installer(const InstallerFile& installer) {
    auto extension = installer.path.extension();
    bool named = installer.kind == InstallerKind::Nsis ? extension == ".exe" : extension == ".msi";
    if (installer.path.parent_path() != tree().out || !named ||
        !fs::is_regular_file(installer.path))
        finding("not an installer at the top of the output folder", installer.path);
}

// An input that is not a ZIP archive lists entry names, one a line, for an archive written here
// with the names exactly as given and each name as its file's bytes: the fuzzer then changes
// names without having to keep the two copies of each name in an archive alike.
std::string archive_of_names(std::string_view names) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (z) zip_source_keep(buffer);  // for reading the archive after zip_close
    std::vector<std::string> lines;
    for (std::size_t at = 0; z && at < names.size() && lines.size() < 64;) {
        std::size_t nl = std::min(names.find('\n', at), names.size());
        // A name ends at its first NUL in libzip, so a line holding one names nothing.
        std::string_view line = names.substr(at, nl - at);
        if (line.find('\0') == std::string_view::npos) lines.emplace_back(line);
        at = nl + 1;
    }
    for (const auto& name : lines) {
        if (name.ends_with('/')) {
            zip_dir_add(z, name.c_str(), ZIP_FL_ENC_RAW);
        } else if (zip_source_t* file = zip_source_buffer(z, name.data(), name.size(), 0)) {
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
    View view = libzip_view(archive);
    if (extract_stored_zip(archive, tree().out)) {
        check_contents(view);
        if (auto installer = find_installer(tree().out)) check_installer(*installer);
    }
    check_tree();
    for (const auto& place : view.free_outside) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(place, ec)))
            finding("an entry's name reached outside the output folder", place);
    }
    empty_out();
    return 0;
}
