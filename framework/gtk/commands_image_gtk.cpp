/*
 * Registers the image commands: building an image from raw RGBA bytes, decoding encoded bytes or a
 * file with gdk-pixbuf, and reading a held image's pixels or size. Every new image is converted to
 * packed 8-bit RGBA and stored with hold_resource for the calling window. The returned id is what
 * the page later passes back as "rid". Pixel counts are limited to 4096 x 4096, and encoded input
 * to 4 MiB.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

#include "command_args.h"
#include "commands_gtk.h"
#include "page_holdings.h"
#include "rgba_image.h"

namespace {

using json = nlohmann::json;

// Large enough for any icon or picture a page shows; a decoded image never needs more.
constexpr std::size_t MAX_IMAGE_PIXELS = 4096 * 4096;
// 4 MiB (4,194,304 bytes), the cap on encoded input, whether it comes from a byte list or a file.
constexpr std::size_t MAX_ENCODED_BYTES = 4 * 1024 * 1024;

Result<RgbaImage> rgba_of(GdkPixbuf* pixbuf) {
    // Only 8-bit RGB pixbufs are accepted; any other colorspace or sample depth fails.
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        return fail("unsupported image format");
    }
    // add_alpha returns a four-channel copy whatever the source had. With FALSE, existing alpha is
    // kept and added alpha is opaque. The copy is freed when this function returns.
    g_autoptr(GdkPixbuf) alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    RgbaImage image;
    image.width = std::uint32_t(gdk_pixbuf_get_width(alpha));
    image.height = std::uint32_t(gdk_pixbuf_get_height(alpha));
    int stride = gdk_pixbuf_get_rowstride(alpha);
    const guint8* pixels = gdk_pixbuf_read_pixels(alpha);
    image.rgba.resize(std::size_t(image.width) * image.height * 4);
    // Rows are copied one at a time because the rowstride may include padding past width * 4
    // bytes, while the output rows are packed with no gap.
    for (std::uint32_t row = 0; row < image.height; ++row) {
        std::memcpy(image.rgba.data() + std::size_t(row) * image.width * 4,
                    pixels + std::size_t(row) * stride, std::size_t(image.width) * 4);
    }
    return image;
}

// An image announcing more pixels than the limit is not decoded at all.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer too_large) {
    // 4096 x 4096 = 16,777,216 pixels still passes; one more row or column sets the flag.
    if (std::size_t(width) * std::size_t(height) <= MAX_IMAGE_PIXELS) return;
    *static_cast<bool*>(too_large) = true;
    // The loader is told to produce 1 x 1 so it does not allocate the announced size; decode
    // refuses the result through the flag.
    gdk_pixbuf_loader_set_size(loader, 1, 1);
}

Result<RgbaImage> decode(const std::vector<std::uint8_t>& bytes) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    bool too_large = false;
    // too_large lives in this frame and is written by the handler during write or close; the
    // loader is unreffed when decode returns.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &too_large);
    g_autoptr(GError) error = nullptr;
    // Because of &&, close runs only after a successful write, and the same error slot holds
    // whichever call failed.
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
              gdk_pixbuf_loader_close(loader, &error);
    if (too_large) return fail("image larger than 4096 x 4096 pixels");
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf) return fail(std::string("not an image: ") + (error ? error->message : "no data"));
    return rgba_of(pixbuf);
}

Result<std::vector<std::uint8_t>> file_bytes(const std::string& path) {
    g_autofree char* contents = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    // The size is read before the contents, so a file over the cap is refused without being
    // loaded.
    g_autoptr(GFileInfo) info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                                  G_FILE_QUERY_INFO_NONE, nullptr, &error);
    if (!info) return fail("cannot read " + path + ": " + error->message);
    if (std::size_t(g_file_info_get_size(info)) > MAX_ENCODED_BYTES) {
        return fail(path + " is larger than 4 MiB");
    }
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        return fail("cannot read " + path + ": " + error->message);
    }
    // The contents are copied into a vector, and g_autofree releases the GLib buffer afterwards.
    return std::vector<std::uint8_t>(contents, contents + length);
}

Result<json> hold(const CommandRequest& request, Result<RgbaImage> image) {
    if (!image) return std::unexpected(image.error());
    // The image is moved into a shared_ptr held for the calling window, and the id from
    // hold_resource is the answer.
    return json(hold_resource(request.app, request.receiver.window,
                              std::make_shared<RgbaImage>(std::move(*image))));
}

Result<json> new_image(const CommandRequest& request) {
    auto width = unsigned_arg(request.args, "width");
    auto height = unsigned_arg(request.args, "height");
    if (!width || !height) return std::unexpected(width ? height.error() : width.error());
    // The pixel count is checked before the byte list is read, which is itself capped at four
    // bytes for each allowed pixel.
    if (*width * *height > MAX_IMAGE_PIXELS) return fail("image larger than 4096 x 4096 pixels");
    auto rgba = byte_list_arg(request.args, "rgba", MAX_IMAGE_PIXELS * 4);
    if (!rgba) return std::unexpected(rgba.error());
    // For example, a 2 x 3 image needs exactly 24 bytes.
    if (rgba->size() != *width * *height * 4) return fail("rgba must hold 4 bytes a pixel");
    return hold(request,
                RgbaImage{std::move(*rgba), std::uint32_t(*width), std::uint32_t(*height)});
}

Result<json> from_bytes(const CommandRequest& request) {
    auto bytes = byte_list_arg(request.args, "bytes", MAX_ENCODED_BYTES);
    if (!bytes) return std::unexpected(bytes.error());
    return hold(request, decode(*bytes));
}

Result<json> from_path(const CommandRequest& request) {
    auto path = string_arg(request.args, "path");
    if (!path) return std::unexpected(path.error());
    auto bytes = file_bytes(*path);
    if (!bytes) return std::unexpected(bytes.error());
    return hold(request, decode(*bytes));
}

// A command on the image under the argument "rid".
CommandHandler on_image(json (*read)(const RgbaImage&)) {
    return [read](const CommandRequest& request) -> Result<json> {
        auto id = unsigned_arg(request.args, "rid");
        if (!id) return std::unexpected(id.error());
        // held_resource is given the calling window's label as well as the id.
        auto held = held_resource(request.app, request.receiver.window, *id);
        if (!held) return fail("no image " + std::to_string(*id));
        return read(*std::static_pointer_cast<RgbaImage>(held));
    };
}

}  // namespace

void add_image_commands(CommandTable& c) {
    c["image.new"] = new_image;
    c["image.from-bytes"] = from_bytes;
    c["image.from-path"] = from_path;
    // The pixels go out as a JSON array of byte values.
    c["image.rgba"] = on_image([](const RgbaImage& image) { return json(image.rgba); });
    c["image.size"] = on_image([](const RgbaImage& image) {
        return json{{"width", image.width}, {"height", image.height}};
    });
}
