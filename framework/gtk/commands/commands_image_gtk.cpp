#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "command_args.h"
#include "commands_gtk.h"
#include "page_bounds.h"
#include "page_holdings.h"
#include "rgba_image.h"

namespace {

using json = nlohmann::json;

// Small enough that a refused image gets no further than its announcement.
constexpr std::size_t DECODE_PIECE_BYTES = 4096;

// Each side is checked before the product, so that no size wraps into a small one.
bool within_image_limit(std::uint64_t width, std::uint64_t height) {
    return width <= MAX_IMAGE_PIXELS && height <= MAX_IMAGE_PIXELS &&
           width * height <= MAX_IMAGE_PIXELS;
}

Error too_large(std::uint64_t width, std::uint64_t height) {
    return Error{"image of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels is over the limit of " + std::to_string(MAX_IMAGE_PIXELS) +
                     " pixels (4096 x 4096)",
                 ErrorKind::BadArguments};
}

Result<RgbaImage> rgba_of(GdkPixbuf* pixbuf) {
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4)) {
        return fail("unsupported image format");
    }
    RgbaImage image;
    image.width = std::uint32_t(gdk_pixbuf_get_width(pixbuf));
    image.height = std::uint32_t(gdk_pixbuf_get_height(pixbuf));
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    image.rgba.resize(std::size_t(image.width) * image.height * 4);
    std::uint8_t* out = image.rgba.data();
    for (std::uint32_t row = 0; row < image.height; ++row) {
        const guint8* in = pixels + std::size_t(row) * stride;
        for (std::uint32_t x = 0; x < image.width; ++x, in += channels, out += 4) {
            std::copy_n(in, 3, out);
            out[3] = channels == 4 ? in[3] : 255;
        }
    }
    return image;
}

struct Announced {
    int width = 0;
    int height = 0;
    bool too_large = false;
};

// A size of 0 x 0 tells the format's loader to stop before it allocates the image.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto& announced = *static_cast<Announced*>(data);
    announced = {
        width, height,
        !within_image_limit(std::uint64_t(std::max(width, 0)), std::uint64_t(std::max(height, 0)))};
    if (announced.too_large) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

Result<RgbaImage> decode(std::span<const std::uint8_t> bytes) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    Announced announced;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &announced);
    g_autoptr(GError) error = nullptr;
    bool ok = true;
    for (std::size_t at = 0; ok && !announced.too_large && at < bytes.size();
         at += DECODE_PIECE_BYTES) {
        std::size_t piece = std::min(DECODE_PIECE_BYTES, bytes.size() - at);
        ok = gdk_pixbuf_loader_write(loader, bytes.data() + at, piece, &error);
    }
    g_autoptr(GError) close_error = nullptr;
    ok = gdk_pixbuf_loader_close(loader, &close_error) && ok;
    if (announced.too_large) return std::unexpected(too_large(announced.width, announced.height));
    if (!error) error = std::exchange(close_error, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf) return fail(std::string("not an image: ") + (error ? error->message : "no data"));
    // A format decoded whole at the end announces its size only then.
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    if (!within_image_limit(width, height)) return std::unexpected(too_large(width, height));
    return rgba_of(pixbuf);
}

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) close(fd);
    }
};

Error file_error(const std::string& path, std::string_view why) {
    return Error{"cannot read " + path + ": " + std::string(why)};
}

// Reads a regular file of at most the cap. Nothing here waits: the path is opened without
// blocking (a FIFO would wait for a writer), a file that is not regular is refused, and a read
// that would wait refuses the file. A file that grows past the cap while it is read is refused
// too, since at most one byte more than the cap is read.
Result<std::vector<std::uint8_t>> file_bytes(const std::string& path) {
    struct stat st {};
    // The path is looked at before it is opened, so that no device is opened by a page.
    if (stat(path.c_str(), &st) != 0) return std::unexpected(file_error(path, strerror(errno)));
    if (!S_ISREG(st.st_mode)) return std::unexpected(file_error(path, "not a regular file"));
    OpenFile file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) return std::unexpected(file_error(path, strerror(errno)));
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::unexpected(file_error(path, "not a regular file"));
    }
    if (std::uint64_t(st.st_size) > MAX_ENCODED_IMAGE_BYTES) {
        return std::unexpected(file_error(path, "larger than 4 MiB"));
    }
    std::vector<std::uint8_t> bytes(std::size_t(st.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > MAX_ENCODED_IMAGE_BYTES) {
                return std::unexpected(file_error(path, "larger than 4 MiB"));
            }
            bytes.resize(std::min(bytes.size() * 2, MAX_ENCODED_IMAGE_BYTES + 1));
        }
        ssize_t n = read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return std::unexpected(file_error(path, "it would wait"));
        if (n < 0) return std::unexpected(file_error(path, strerror(errno)));
        if (n == 0) break;
        filled += std::size_t(n);
    }
    bytes.resize(filled);
    return bytes;
}

Result<json> hold(const CommandRequest& request, Result<RgbaImage> image) {
    if (!image) return std::unexpected(image.error());
    std::size_t bytes = image->rgba.size();
    auto id = hold_resource(request.app, request.receiver.window,
                            std::make_shared<RgbaImage>(std::move(*image)), bytes);
    if (!id) return std::unexpected(id.error());
    return json(*id);
}

Result<json> new_image(const CommandRequest& request) {
    auto width = unsigned_arg(request.args, "width");
    auto height = unsigned_arg(request.args, "height");
    if (!width || !height) return std::unexpected(width ? height.error() : width.error());
    if (!within_image_limit(*width, *height)) return std::unexpected(too_large(*width, *height));
    auto rgba = byte_list_arg(request.args, "rgba", MAX_IMAGE_PIXELS * 4);
    if (!rgba) return std::unexpected(rgba.error());
    if (rgba->size() != *width * *height * 4) return fail("rgba must hold 4 bytes a pixel");
    return hold(request,
                RgbaImage{std::move(*rgba), std::uint32_t(*width), std::uint32_t(*height)});
}

Result<json> from_bytes(const CommandRequest& request) {
    auto bytes = byte_list_arg(request.args, "bytes", MAX_ENCODED_IMAGE_BYTES);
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

// The pixels as base64 text: a third more than the pixel bytes, where a list of numbers in
// JSON would take up to four times as much and many times that while it is built.
json rgba_text(const RgbaImage& image) {
    std::string text((image.rgba.size() / 3 + 1) * 4 + 4, '\0');
    gint state = 0;
    gint save = 0;
    gsize length = g_base64_encode_step(image.rgba.data(), image.rgba.size(), FALSE, text.data(),
                                        &state, &save);
    length += g_base64_encode_close(FALSE, text.data() + length, &state, &save);
    text.resize(length);
    return json(std::move(text));
}

// A command on the image under the argument "rid".
CommandHandler on_image(json (*read)(const RgbaImage&)) {
    return [read](const CommandRequest& request) -> Result<json> {
        auto id = unsigned_arg(request.args, "rid");
        if (!id) return std::unexpected(id.error());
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
    c["image.rgba"] = on_image(rgba_text);
    c["image.size"] = on_image([](const RgbaImage& image) {
        return json{{"width", image.width}, {"height", image.height}};
    });
}
