/*
 * Points a web context at the extension's folder and gives each new web process its start data:
 * the policed page ids and the navigation hosts. serve_web_extension finds the folder, opens it to
 * the sandbox, and connects on_initialize_web_extensions with a heap ExtensionHost that the
 * connection frees. The host keeps pointers to the caller's page list and hosts, so the data built
 * for each later web process reflects what they hold at that moment.
 */
#include "web_extension_host_gtk.h"

#include <cstdio>
#include <system_error>

#include "web_process_protocol.h"

namespace fs = std::filesystem;

namespace {

// Pointers, not copies: the caller's vector and hosts are read anew each time a web process
// starts.
struct ExtensionHost {
    std::string folder;
    const std::vector<std::uint64_t>* policed_pages;
    const NavigationHosts* hosts;
};

GVariant* string_array(const std::vector<std::string>& items) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& item : items) g_variant_builder_add(&builder, "s", item.c_str());
    return g_variant_builder_end(&builder);
}

GVariant* start_data(const ExtensionHost& host) {
    auto* pages = g_variant_new_fixed_array(G_VARIANT_TYPE_UINT64, host.policed_pages->data(),
                                            host.policed_pages->size(), sizeof(std::uint64_t));
    // The @ entries in WEB_PROCESS_START_FORMAT take ready GVariants, so the page array and both
    // string arrays are passed as values and consumed by the tuple.
    return g_variant_new(WEB_PROCESS_START_FORMAT, pages, host.hosts->domain.c_str(),
                         string_array(host.hosts->hosts), string_array(host.hosts->suffixes));
}

void on_initialize_web_extensions(WebKitWebContext* context, gpointer data) {
    const auto& host = *static_cast<const ExtensionHost*>(data);
    webkit_web_context_set_web_extensions_directory(context, host.folder.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(context, start_data(host));
}

void drop_host(gpointer data, GClosure*) {
    delete static_cast<ExtensionHost*>(data);
}

}  // namespace

std::optional<fs::path> web_extension_folder() {
    std::error_code error;
    // The real executable path; when it cannot be read, there is no folder.
    auto exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    auto dir = exe.parent_path();
    // Example: for /opt/app/bin/foo it tries /opt/app/bin/web-extensions, then
    // /opt/app/bin/../lib/foo/web-extensions, normalised to /opt/app/lib/foo/web-extensions.
    for (auto candidate :
         {dir / WEB_EXTENSION_FOLDER, dir / ".." / "lib" / exe.filename() / WEB_EXTENSION_FOLDER}) {
        if (fs::is_directory(candidate, error)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

void serve_web_extension(WebKitWebContext* context, const std::vector<std::uint64_t>& policed_pages,
                         const NavigationHosts& hosts) {
    auto folder = web_extension_folder();
    if (!folder) {
        std::fprintf(stderr,
                     "no web-process extension beside the program: top-frame requests "
                     "are decided only when their load starts\n");
        return;
    }
    // The folder is added read-only, and only when the sandbox is on.
    if (webkit_web_context_get_sandbox_enabled(context)) {
        webkit_web_context_add_path_to_sandbox(context, folder->c_str(), TRUE);
    }
    g_signal_connect_data(
        context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions),
        new ExtensionHost{folder->string(), &policed_pages, &hosts}, drop_host, GConnectFlags(0));
}
