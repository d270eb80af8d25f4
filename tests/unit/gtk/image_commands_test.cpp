// The image commands of the GTK runtime (gdk-pixbuf) through the dispatch a page's call takes,
// with hostile arguments: images that announce huge sizes, sizes that wrap, files that are not
// regular or would block, and pages that ask to hold too much.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app_commands.h"
#include "command_test_app.h"
#include "commands_gtk.h"
#include "page_bounds.h"
#include "page_holdings.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// One mebibyte, 1048576 bytes, used for the memory bounds below.
constexpr std::size_t MIB = 1024 * 1024;

// Reads a KiB figure from the first /proc/self/status line that starts with field; std::stol skips
// the spaces and stops at " kB". Returns 0 when no line matches.
long status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    }
    return 0;
}

// The process's peak resident memory from here on, in bytes above what it holds now.
struct PeakMemory {
    // Resets the peak resident size before reading the current one, so growth() sees only what
    // happens after construction.
    long start_kib = [] {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
        return status_kib("VmRSS:");
    }();
    // VmHWM is the peak resident size. For example, a peak 10240 KiB above start gives 10485760
    // bytes.
    std::size_t growth() const { return std::size_t(status_kib("VmHWM:") - start_kib) * 1024; }
};

std::string file_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each byte becomes a number from 0 to 255; reading through unsigned char keeps bytes above 127
// from turning negative.
json byte_list(std::string_view bytes) {
    json list = json::array();
    for (unsigned char c : bytes) list.push_back(c);
    return list;
}

// A width x height RGBA image of one colour, saved by gdk-pixbuf in the given format. A failed
// save fails the test and yields an empty string.
std::string encoded(int width, int height, const char* format) {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x0B0B0CFF);
    g_autofree gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr));
    return std::string(buffer, size);
}

// Little-endian bytes, as GIF and BMP store them: le16(65535) is two 0xFF bytes.
std::string le16(unsigned v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}
std::string le32(unsigned v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A GIF whose screen and only frame announce 65535 x 65535, with a few bytes of pixel data.
std::string gif_bomb() {
    std::string gif = "GIF89a" + le16(65535) + le16(65535) + std::string("\x80\x00\x00", 3);
    gif += std::string(6, '\0');  // two-colour palette
    gif += "," + le16(0) + le16(0) + le16(65535) + le16(65535) + std::string(1, '\0');
    gif += std::string("\x02\x02\x44\x01\x00", 5) + ";";  // LZW data, then the trailer
    return gif;
}

// A BMP header announcing 60000 x 60000 at 32 bits a pixel, followed by a few pixels.
std::string bmp_bomb() {
    // A 40-byte info header: its own size, width, height, one plane, 32 bits a pixel and no
    // compression, followed by fields left at fixed values.
    std::string info = le32(40) + le32(60000) + le32(60000) + le16(1) + le16(32) + le32(0) +
                       le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
    // File size and pixel offset: 14 bytes of file header plus 40 of info header put the pixels at
    // byte 54. Only 64 bytes of pixels follow, a tiny part of what the sizes announce.
    std::string head = "BM" + le32(14 + 40 + 64) + le32(0) + le32(14 + 40);
    return head + info + std::string(64, '\x7F');
}

// Each test gets a new fake app, command table and temporary folder; TearDown removes the folder.
struct ImageCommands : ::testing::Test {
    FakeApp fake = command_test_app();
    CommandTable commands = command_table({add_app_commands, add_image_commands});
    fs::path folder = [] {
        char pattern[] = "/tmp/corvel-images-XXXXXX";
        return fs::path(mkdtemp(pattern));
    }();

    void TearDown() override { fs::remove_all(folder); }

    // Sends the command through the same reply path a local page's call takes and returns the JSON
    // reply.
    json run(std::string command, json args) {
        return local_page_reply(fake, commands, std::move(command), std::move(args));
    }
};

TEST_F(ImageCommands, AnImageThatAnnouncesTooManyPixelsIsRefusedBeforeItIsDecoded) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // The limit in the first message is 4096 x 4096 = 16777216 pixels; each of these images
    // announces far more.
    const Case cases[] = {
        {"png",
         file_text(fs::path(CORVEL_SOURCE_DIR) / "tests/fixtures/images/bomb-60000x60000.png"),
         "image of 60000 x 60000 pixels is over the limit of 16777216 pixels (4096 x 4096)"},
        {"gif", gif_bomb(), "image of 65535 x 65535 pixels is over the limit"},
        {"bmp", bmp_bomb(), "image of 60000 x 60000 pixels is over the limit"},
    };
    for (const auto& c : cases) {
        // Constructed per case, so each case's peak is measured from its own start.
        PeakMemory peak;
        auto reply = run("image.from-bytes", {{"bytes", byte_list(c.bytes)}});
        EXPECT_EQ(reply["ok"], false) << c.name;
        EXPECT_TRUE(reply["error"].get<std::string>().starts_with(c.error))
            << c.name << ": " << reply.dump();
        // Decoding any of them would take gigabytes.
        EXPECT_LT(peak.growth(), 64 * MIB) << c.name;
    }
}

TEST_F(ImageCommands, NewImageChecksEachSideBeforeTheProduct) {
    struct Case {
        std::uint64_t width;
        std::uint64_t height;
        const char* error;  // "" when the image is made
    };
    // 2^32 x 2^32 = 2^64, which wraps to 0 in 64 bits, and so does 2^33 x 2^31. A product check
    // alone would let both through. 65536 x 65536 = 2^32 wraps to 0 in 32 bits, and 4097 x 4096 =
    // 16781312 is 4096 pixels over the limit.
    const std::uint64_t big = std::uint64_t{1} << 32;
    const Case cases[] = {
        {big, big, "image of 4294967296 x 4294967296 pixels is over the limit"},
        {std::uint64_t{1} << 33, std::uint64_t{1} << 31, "image of 8589934592 x 2147483648"},
        {65536, 65536, "image of 65536 x 65536 pixels is over the limit"},
        {4097, 4096, "image of 4097 x 4096 pixels is over the limit"},
        {MAX_IMAGE_PIXELS + 1, 1, "is over the limit"},
        {2, 1, ""},
    };
    for (const auto& c : cases) {
        // Refused cases send no pixels; the 2 x 1 image that is made sends 2 x 1 x 4 = 8 RGBA
        // bytes.
        json rgba = c.error[0] ? json::array() : json{1, 2, 3, 4, 5, 6, 7, 8};
        auto reply = run("image.new", {{"width", c.width}, {"height", c.height}, {"rgba", rgba}});
        if (!c.error[0]) {
            ASSERT_EQ(reply["ok"], true) << reply.dump();
            // The new image is named by the rid in the reply's result.
            auto size = run("image.size", {{"rid", reply["result"]}});
            EXPECT_EQ(size["result"], (json{{"width", c.width}, {"height", c.height}}));
            continue;
        }
        EXPECT_EQ(reply["ok"], false) << c.width << " x " << c.height;
        EXPECT_NE(reply["error"].get<std::string>().find(c.error), std::string::npos)
            << reply.dump();
    }
}

TEST_F(ImageCommands, FromPathReadsOnlyRegularFilesUpToTheCapWithoutWaiting) {
    fs::path fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::path big = folder / "big.png";
    // One byte over MAX_ENCODED_IMAGE_BYTES; the expected message below calls that cap 4 MiB.
    std::ofstream(big, std::ios::binary) << std::string(MAX_ENCODED_IMAGE_BYTES + 1, 'x');
    fs::path good = folder / "good.png";
    std::ofstream(good, std::ios::binary) << encoded(3, 2, "png");
    fs::create_directory(folder / "dir");

    struct Case {
        fs::path path;
        const char* error;  // "" when it is read
    };
    // /dev/zero is a character device that never ends, and a directory is not a file at all; both
    // must be refused as not regular.
    const Case cases[] = {
        {fifo, "not a regular file"},  // no writer: opening it would wait forever
        {"/dev/zero", "not a regular file"},
        {folder / "dir", "not a regular file"},
        {folder / "missing.png", "No such file or directory"},
        {big, "larger than 4 MiB"},
        {good, ""},
    };
    for (const auto& c : cases) {
        auto reply = run("image.from-path", {{"path", c.path.string()}});
        if (!c.error[0]) {
            ASSERT_EQ(reply["ok"], true) << reply.dump();
            EXPECT_EQ(run("image.size", {{"rid", reply["result"]}})["result"],
                      (json{{"width", 3}, {"height", 2}}));
            continue;
        }
        // Every refusal reads "cannot read <path>: <reason>", with the reason from the table.
        EXPECT_EQ(reply["error"], "cannot read " + c.path.string() + ": " + c.error)
            << reply.dump();
    }
}

TEST_F(ImageCommands, AFifoWithAWriterIsNotReadEither) {
    fs::path fifo = folder / "fed";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer that keeps the FIFO open with data in it: a read would wait for more.
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // 64 KiB of data sit in the FIFO, so a reader would not see end of file.
    std::string block(1 << 16, 'x');
    ASSERT_GT(write(writer, block.data(), block.size()), 0);
    auto reply = run("image.from-path", {{"path", fifo.string()}});
    // Closed only after the reply, so the FIFO has a writer for the whole time the command runs.
    close(writer);
    EXPECT_EQ(reply["error"], "cannot read " + fifo.string() + ": not a regular file");
}

TEST_F(ImageCommands, PixelsComeAsBase64WithinASmallMultipleOfTheirBytes) {
    auto small =
        run("image.new", {{"width", 2}, {"height", 1}, {"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}});
    // Base64 of the eight RGBA bytes 1 to 8.
    EXPECT_EQ(run("image.rgba", {{"rid", small["result"]}})["result"], "AQIDBAUGBwg=");

    // An image without alpha gains an opaque one.
    auto rgb = run("image.from-bytes", {{"bytes", byte_list(encoded(1, 1, "bmp"))}});
    ASSERT_EQ(rgb["ok"], true) << rgb.dump();
    EXPECT_EQ(run("image.rgba", {{"rid", rgb["result"]}})["result"], "CwsM/w==");

    auto large = run("image.from-bytes", {{"bytes", byte_list(encoded(2048, 2048, "png"))}});
    ASSERT_EQ(large["ok"], true) << large.dump();
    // 2048 x 2048 x 4 = 16777216 bytes, or 16 MiB.
    const std::size_t pixel_bytes = 2048 * 2048 * 4;
    PeakMemory peak;
    // The reply is built through answer_command_call directly, so the size of its text can be
    // measured and the peak covers building it.
    std::string page = local_page();
    CallReceiver receiver{"main", "main", page};
    std::string reply = answer_command_call(
        fake.app, commands, receiver, call_text("image.rgba", {{"rid", large["result"]}}, page));
    // Base64 takes 4 characters per 3 bytes, about 22369622 characters here, plus 100 for the
    // reply around them.
    EXPECT_LT(reply.size(), pixel_bytes * 4 / 3 + 100);
    // Growth while the reply is made must stay below 8 x 16 MiB = 128 MiB.
    EXPECT_LT(peak.growth(), 8 * pixel_bytes);
}

TEST_F(ImageCommands, AnImageCountsItsPixelBytesAgainstThePagesBound) {
    // The page holds all but one mebibyte already; a 512 x 512 image takes exactly that.
    ASSERT_TRUE(hold_resource(fake.app, "main", nullptr, MAX_PAGE_RESOURCE_BYTES - MIB));
    auto picture = byte_list(encoded(512, 512, "png"));
    auto fits = run("image.from-bytes", {{"bytes", picture}});
    ASSERT_EQ(fits["ok"], true) << fits.dump();
    const char* full =
        "this page's resources would pass 256 MiB, the most it may hold; close some first";
    // The page is now at its bound, so even a 1 x 1 image of 4 bytes is refused with the same
    // message.
    EXPECT_EQ(run("image.from-bytes", {{"bytes", picture}})["error"], full);
    EXPECT_EQ(run("image.new", {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, 4}}})["error"],
              full);
    // Closing the image gives its mebibyte back, so the same picture fits again.
    EXPECT_EQ(run("resources.close", {{"rid", fits["result"]}})["ok"], true);
    EXPECT_EQ(run("image.from-bytes", {{"bytes", picture}})["ok"], true);
    // Another window's page has room of its own.
    EXPECT_TRUE(hold_resource(fake.app, "other", nullptr, MAX_PAGE_RESOURCE_BYTES));
}

}  // namespace
