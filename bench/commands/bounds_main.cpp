// What hostile arguments cost: one attack per process, through the same dispatch a page's call
// takes. Prints the attack, its time, how far the process's peak resident memory grew, and the
// outcome. A watchdog ends the process when its memory passes the cap, so that an attack that
// is not refused cannot take the machine with it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app_commands.h"
#include "app_context.h"
#include "app_shared.h"
#include "command_call.h"
#include "commands_gtk.h"
#include "event_commands.h"
#include "fake_runtime.h"
#include "local_origin.h"
#include "page_holdings.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The 2 GiB cap in KiB, the unit /proc/self/status uses: 2 × 1024 × 1024 = 2,097,152.
constexpr long CAP_KIB = 2L * 1024 * 1024;

// Returns the number after the field name, in kB: a line "VmRSS:   51200 kB" gives 51200, because
// stol skips the spaces and stops at " kB". A missing field gives 0.
long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

// Each attack sets this just before its timed part, so setup such as reading files or encoding
// PNGs stays untimed. Both main and the watchdog thread read it.
Clock::time_point started;

// Polls resident memory every 20 ms on a detached thread. _exit(3) ends the process at once
// without destructors, which is why stdout is flushed first.
void watch_memory() {
    std::thread([] {
        for (;;) {
            if (status_kib("VmRSS:") > CAP_KIB) {
                auto ms = std::chrono::duration<double, std::milli>(Clock::now() - started);
                std::printf("passed the 2 GiB cap after %.0f ms: stopped\n", ms.count());
                std::fflush(stdout);
                _exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();
}

// Fixture: a fake app whose context is built from the embedded page table, with the app, event and
// image commands registered. Every call comes from the "main" window with the local offline page
// as its origin.
struct Bench {
    FakeApp fake = make_fake_app();
    CommandTable commands;
    std::string page = local_origin() + "/offline.html";

    Bench() {
        fake.app.shared->context =
            std::make_shared<const AppContext>(*build_app_context(embedded_page_table()));
        add_app_commands(commands);
        add_event_commands(commands);
        add_image_commands(commands);
    }
    // The reply's text, as the channel hands it on to the page.
    std::string answer(const std::string& command, json args) {
        // Each call is encoded as a page would send it, always with call id 1, then answered
        // through the same dispatch a real page's call takes.
        CallReceiver receiver{"main", "main", page};
        return answer_command_call(fake.app, commands, receiver,
                                   encode_command_call({command, std::move(args), 1, page}));
    }
    json run(const std::string& command, json args) {
        return json::parse(answer(command, std::move(args)));
    }
};

// Sends bytes as a JSON array of numbers 0 to 255, so a 1 MiB file becomes about a million array
// elements.
json byte_list(const std::string& bytes) {
    json list = json::array();
    for (unsigned char c : bytes) list.push_back(c);
    return list;
}

// Builds a PNG of one flat colour. It compresses to a small file but decodes to side × side × 4
// bytes: a side of 4096 gives 64 MiB of pixels.
std::string png_of_side(int side) {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
    gdk_pixbuf_fill(pixbuf, 0xE5341EFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    std::string bytes(buffer, size);
    g_free(buffer);
    return bytes;
}

// Any value of "ok" other than true is read as a refusal, and its "error" string is reported.
std::string outcome(const json& reply) {
    if (reply["ok"] == true) return "ok";
    return "error: " + reply["error"].get<std::string>();
}

// A writer that sends 64 MiB into the FIFO and keeps it open for three seconds.
void feed_fifo(const std::string& fifo) {
    // The parent returns at once. The child writes 64 × 1 MiB, holds the FIFO open for 3 s and
    // leaves through _exit, so it runs none of the parent's cleanup. Its fopen blocks until the
    // command opens the FIFO for reading.
    if (fork() != 0) return;
    std::FILE* out = std::fopen(fifo.c_str(), "w");
    std::string block(1 << 20, 'x');
    for (int i = 0; out && i < 64; ++i) std::fwrite(block.data(), 1, block.size(), out);
    if (out) std::fflush(out);
    sleep(3);
    _exit(0);
}

std::string attack(Bench& bench, const std::string& name, const std::string& bomb_file) {
    if (name == "png-bomb") {
        std::ifstream file(bomb_file, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        started = Clock::now();
        return outcome(bench.run("image.from-bytes", {{"bytes", byte_list(bytes)}}));
    }
    if (name == "new-wrap") {
        // 2^32 for each side: width × height = 2^64, which wraps to 0 in 64-bit arithmetic. It is
        // paired with an empty pixel list. If the image is stored, its recorded size is queried
        // back.
        std::uint64_t side = std::uint64_t{1} << 32;
        started = Clock::now();
        auto reply =
            bench.run("image.new", {{"width", side}, {"height", side}, {"rgba", json::array()}});
        if (reply["ok"] != true) return outcome(reply);
        return "ok, stored " + bench.run("image.size", {{"rid", reply["result"]}})["result"].dump();
    }
    if (name == "fifo") {
        std::string fifo = "/tmp/bench-bounds-fifo-" + std::to_string(getpid());
        mkfifo(fifo.c_str(), 0600);
        feed_fifo(fifo);
        started = Clock::now();
        auto result = outcome(bench.run("image.from-path", {{"path", fifo}}));
        unlink(fifo.c_str());
        return result;
    }
    if (name == "rgba-2048") {
        // A side of 2048 gives 2048 × 2048 × 4 = 16 MiB of pixels. Only image.rgba is timed, and
        // the length of its reply text is reported.
        auto held = bench.run("image.from-bytes", {{"bytes", byte_list(png_of_side(2048))}});
        if (held["ok"] != true) return outcome(held);
        started = Clock::now();
        auto reply = bench.answer("image.rgba", {{"rid", held["result"]}});
        return "reply of " + std::to_string(reply.size()) + " bytes";
    }
    if (name == "hold-4096") {
        auto bytes = byte_list(png_of_side(4096));
        started = Clock::now();
        int held = 0;
        std::string last = "ok";
        // Ten images of 64 MiB of pixels each, 640 MiB if all are held. The loop counts how many
        // are held and keeps the text of the last refusal.
        for (int i = 0; i < 10; ++i) {
            auto reply = bench.run("image.from-bytes", {{"bytes", bytes}});
            if (reply["ok"] == true)
                ++held;
            else
                last = outcome(reply);
        }
        return std::to_string(held) + " of 10 held; " + last;
    }
    if (name == "listeners") {
        std::size_t delivered = 0;
        // Delivery to the page is replaced by a counter, so the emit measures the fan-out to
        // listeners without a real page.
        page_holdings(bench.fake.app).send = [&](std::uint64_t, const PageListener&,
                                                 std::string_view,
                                                 const std::string&) { ++delivered; };
        started = Clock::now();
        int registered = 0;
        std::string last = "ok";
        // Registers 100000 listeners for one event from one page, then times a single emit to
        // "main" over all of them.
        for (int i = 0; i < 100000; ++i) {
            auto reply = bench.run("event.listen", {{"event", "flood"}});
            if (reply["ok"] == true)
                ++registered;
            else
                last = outcome(reply);
        }
        auto emit_start = Clock::now();
        bench.run("event.emit-to", {{"event", "flood"}, {"target", "main"}});
        auto emit_ms = std::chrono::duration<double, std::milli>(Clock::now() - emit_start);
        return std::to_string(registered) + " of 100000 registered (" + last +
               "); one emit: " + std::to_string(delivered) + " deliveries in " +
               std::to_string(int(emit_ms.count())) + " ms";
    }
    return "unknown attack";
}

}  // namespace

// bench_command_bounds ATTACK [BOMB_PNG]
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string name = argv[1];
    // The fixture is built before the baseline, so its own memory is not counted as growth.
    Bench bench;
    // VmHWM is the peak resident size so far. Peak minus this baseline is the attack's added peak
    // in KiB, printed in MiB after dividing by 1024.
    long before = status_kib("VmHWM:");
    watch_memory();
    std::string result = attack(bench, name, argc > 2 ? argv[2] : "");
    auto ms = std::chrono::duration<double, std::milli>(Clock::now() - started);
    long peak = status_kib("VmHWM:");
    std::printf("%-10s %8.0f ms  peak +%5ld MiB  %s\n", name.c_str(), ms.count(),
                (peak - before) / 1024, result.c_str());
    return 0;
}
