/*
 * Checks how the placement store restores saved window geometry and when it writes geometry back,
 * using a fake runtime and a file in a fresh temporary folder. Each test puts a placement table or
 * raw text in the file and calls set_up_placement_store. It then builds a window through the fake
 * app, reports moves, resizes and closes, and ends the event loop, which is the point where the
 * table gets written. The fixture filters the fake runtime's operation log down to the store's own
 * window changes, so expectations list only the restore steps in order. Tests that loop over cases
 * rebuild the fake app each time, so logs and window state do not carry over.
 */
#include "placement_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fake_runtime.h"
#include "placement_file.h"
#include "update_task.h"

namespace fs = std::filesystem;

namespace {

// These are the flags the tests use unless a test passes its own: size, position and maximized
// state.
constexpr PlacementFlags SHELL_FLAGS = PLACE_SIZE | PLACE_POSITION | PLACE_MAXIMIZED;
// Fields in order are width, height, x, y, prev_x, prev_y, then four flags; the seventh is the
// maximized state. The tests below expect position 160,90 on a normal restore and 11,22 on a
// maximized one.
const PlacementRecord SAVED{1600, 1050, 160, 90, 11, 22, false, true, true, false};

class PlacementStoreTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing X characters in place, so the buffer must be a writable
        // array. The returned name is then read back from the same buffer.
        char pattern[] = "/tmp/corvel-placement-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The file sits in a per-identifier folder under the temporary root, so a test can put a
        // plain file at that folder's path to block its creation.
        file = root / "ai.bremholt.desktop" / ".window-state.json";
    }
    void TearDown() override { fs::remove_all(root); }

    void start(PlacementFlags flags = SHELL_FLAGS) {
        // The braced settings carry the flags, a label list holding "splashscreen" (which the
        // store must leave alone) and the file name; the last argument is the full file path.
        set_up_placement_store(fake.app, {flags, {"splashscreen"}, ".window-state.json"}, file);
    }
    void put_file(const std::string& text) {
        fs::create_directories(file.parent_path());
        // The text is written in binary mode so that it lands in the file byte for byte, as the
        // damaged-file test relies on.
        std::ofstream(file, std::ios::binary) << text;
    }
    void put_table(const PlacementTable& table) { put_file(write_placement_table(table)); }
    std::string file_text() {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Calling value() makes the test fail at once if the written text does not parse as a
    // placement table.
    PlacementTable written() { return read_placement_table(file_text()).value(); }
    // "main" as the setup hook makes it: hidden, 1280 x 840.
    void build(const std::string& label = "main") {
        WindowOptions options;
        options.inner_size = {1280, 840};
        options.visible = Visible::No;
        ASSERT_TRUE(build_window(fake.app, label, *parse_url("https://app.example/"), options));
    }
    FakeGeometry& geometry(const std::string& label = "main") {
        return fake.runtime->windows.at(label).geometry;
    }
    // The window changes the store made, in order.
    std::vector<std::string> changes() {
        std::vector<std::string> out;
        for (const auto& op : fake.runtime->ops_snapshot()) {
            // Window builds and closes come from the test itself, not from the store, so they are
            // left out.
            if (!op.what.starts_with("build ") && !op.what.starts_with("close ")) {
                out.push_back(op.what);
            }
        }
        return out;
    }

    // Loops reassign this member with a fresh fake app, which drops earlier operations, windows
    // and failure settings.
    FakeApp fake = make_fake_app();
    fs::path root;
    fs::path file;
};

TEST_F(PlacementStoreTest, FirstRunRecordsTheLiveWindowAndWritesItAtTheEnd) {
    // The empty text means no file at all, and "{}" means an empty table; both must count as a
    // first run.
    for (const char* text : {"", "{}"}) {
        SCOPED_TRACE(text);
        fake = make_fake_app();
        fs::remove_all(root / "ai.bremholt.desktop");
        // The loop removes the folder first, so without this line the file does not exist.
        if (*text) put_file(text);
        start();
        build();
        EXPECT_TRUE(changes().empty());
        fake.runtime->end_event_loop();
        // With no saved record, the live window's own size (1280 x 840) is recorded at position
        // 0,0, and no previous position is kept.
        PlacementRecord live{1280, 840, 0, 0, 0, 0, false, true, true, false};
        EXPECT_EQ(written(), (PlacementTable{{"main", live}}));
    }
}

TEST_F(PlacementStoreTest, ADefaultRecordCountsAsNoneAndTheLiveWindowReplacesIt) {
    // DEFAULT_RECORD in the file must not be restored, so no change is made and the live 1280 x
    // 840 window is written over it.
    put_table({{"main", DEFAULT_RECORD}});
    start();
    build();
    EXPECT_TRUE(changes().empty());
    fake.runtime->end_event_loop();
    EXPECT_EQ(written().at("main").width, 1280u);
}

// Each case lists the exact window changes expected. Position comes first and is skipped when the
// rectangle is on no monitor. Size always follows. Maximize comes last and uses the previous
// position (11,22) as the place to return to.
TEST_F(PlacementStoreTest, RestoresPositionThenSizeThenMaximize) {
    struct Case {
        const char* name;
        PlacementRecord saved;
        std::vector<MonitorBounds> monitors;
        std::vector<std::string> expected;
    };
    PlacementRecord maximized = SAVED;
    maximized.maximized = true;
    PlacementRecord elsewhere = SAVED;
    // x = 3000 puts the saved rectangle past the right edge of the single 1920-wide monitor, so
    // the position step is dropped.
    elsewhere.x = 3000;
    PlacementRecord huge = SAVED;
    // The largest 32-bit width is still passed to set_size unchanged; the store does not clamp it.
    huge.width = 4294967295u;
    const std::vector<MonitorBounds> screen{{{0, 0}, {1920, 1080}}};
    const Case cases[] = {
        {"normal", SAVED, screen, {"set_position main 160 90", "set_size main 1600 1050"}},
        {"maximized at its previous position",
         maximized,
         screen,
         {"set_position main 11 22", "set_size main 1600 1050", "maximize main"}},
        {"touching no monitor", elsewhere, screen, {"set_size main 1600 1050"}},
        {"maximized, its monitor removed",
         maximized,
         {{{-5000, 0}, {100, 100}}},
         {"set_size main 1600 1050", "maximize main"}},
        {"a size the window system cannot take",
         huge,
         screen,
         {"set_position main 160 90", "set_size main 4294967295 1050"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake = make_fake_app();
        // The monitor list is set before start so the restore sees it when "main" is built.
        fake.runtime->monitor_list = c.monitors;
        put_table({{"main", c.saved}});
        start();
        build();
        EXPECT_EQ(changes(), c.expected);
    }
}

TEST_F(PlacementStoreTest, EveryFlagAppliesItsStepInOrder) {
    PlacementRecord saved{800, 600, 10, 20, 0, 0, true, true, false, true};
    put_table({{"main", saved}});
    // Passing 63 instead of SHELL_FLAGS adds decorations, fullscreen, show and focus steps around
    // the usual three. The saved record's maximized flag makes position come from prev_x/prev_y
    // (0,0), not from 10,20.
    start(63);
    build();
    EXPECT_EQ(changes(),
              (std::vector<std::string>{"decorations main off", "set_position main 0 0",
                                        "set_size main 800 600", "maximize main",
                                        "fullscreen main on", "show main", "focus main"}));
}

TEST_F(PlacementStoreTest, AFailedRestoreStepStopsTheRestButTrackingStarts) {
    put_table({{"main", SAVED}});
    // A failing monitor query happens before any change, so nothing is restored at all.
    fake.runtime->failing.insert("query monitors");
    start();
    build();
    EXPECT_TRUE(changes().empty());
    fake.runtime->report_moved("main", {5, 6});
    fake.runtime->end_event_loop();
    // Tracking began from the saved record even though the restore failed: the move to 5,6 shifts
    // the saved x of 160 into prev_x.
    EXPECT_EQ(written().at("main").prev_x, 160);
    EXPECT_EQ(written().at("main").x, 5);
}

TEST_F(PlacementStoreTest, MovesShiftThePreviousPositionAndAMaximizedCloseKeepsIt) {
    start();
    build();
    fake.runtime->report_moved("main", {100, 50});
    fake.runtime->report_resized("main", {1400, 900});
    // While the window is maximized, its move still shifts x into prev (100,50 becomes the
    // previous position). The 1920 x 1080 resize is not recorded, so the written size stays 1400 x
    // 900.
    geometry().maximized = true;
    fake.runtime->report_moved("main", {0, 0});
    fake.runtime->report_resized("main", {1920, 1080});
    fake.runtime->request_close("main");
    fake.runtime->end_event_loop();
    PlacementRecord expected{1400, 900, 0, 0, 100, 50, true, true, true, false};
    EXPECT_EQ(written().at("main"), expected);
}

TEST_F(PlacementStoreTest, AMinimizedWindowKeepsWhatWasLastTracked) {
    start();
    build();
    fake.runtime->report_moved("main", {100, 50});
    // Once minimized, both the offscreen move and the tiny resize are ignored, so the record
    // written is the one from before minimizing.
    geometry().minimized = true;
    fake.runtime->report_moved("main", {-32000, -32000});
    fake.runtime->report_resized("main", {160, 28});
    fake.runtime->request_close("main");
    fake.runtime->end_event_loop();
    PlacementRecord expected{1280, 840, 100, 50, 0, 0, false, true, true, false};
    EXPECT_EQ(written().at("main"), expected);
}

TEST_F(PlacementStoreTest, ACaptureOfAZeroSizeKeepsThePreviousSize) {
    start();
    build();
    fake.runtime->report_resized("main", {1500, 1000});
    // A zero width at the final capture makes the whole size be kept: the height of 700 is dropped
    // too, and 1500 x 1000 stays.
    geometry().inner = {0, 700};
    fake.runtime->request_close("main");
    fake.runtime->end_event_loop();
    EXPECT_EQ(written().at("main").width, 1500u);
    EXPECT_EQ(written().at("main").height, 1000u);
}

TEST_F(PlacementStoreTest, ChangesReportedDuringTheRestoreAreDropped) {
    put_table({{"main", SAVED}});
    start();
    // The hook reports moves and resizes as if the window system echoed each restore step. If
    // those echoes were tracked, the report of 160,90 would shift into prev and overwrite 11,22.
    fake.runtime->on_change_for_testing = [this](const std::string& what) {
        if (what.starts_with("set_position")) fake.runtime->report_moved("main", {160, 90});
        if (what.starts_with("set_size")) fake.runtime->report_resized("main", {1600, 1050});
    };
    build();
    fake.runtime->on_change_for_testing = nullptr;
    fake.runtime->request_close("main");
    fake.runtime->end_event_loop();
    EXPECT_EQ(written().at("main").prev_x, 11);
    EXPECT_EQ(written().at("main").prev_y, 22);
}

TEST_F(PlacementStoreTest, TheSplashAndOtherLabelsPassThroughUntouched) {
    PlacementRecord splash{460, 340, 7, 8, 9, 10, true, false, false, true};
    PlacementRecord gone{1, 2, 3, 4, 5, 6, false, false, true, true};
    // "gone" has no window in this run, and "splashscreen" is in the store's label list; the test
    // expects both to be written back unchanged.
    put_table({{"splashscreen", splash}, {"gone", gone}});
    start();
    build("splashscreen");
    fake.runtime->report_moved("splashscreen", {500, 500});
    fake.runtime->report_resized("splashscreen", {10, 10});
    EXPECT_TRUE(changes().empty());
    // The splash is never closed, yet the final exit still writes the table, unchanged.
    fake.runtime->end_event_loop();  // the splash is still open
    EXPECT_EQ(written(), (PlacementTable{{"splashscreen", splash}, {"gone", gone}}));
}

TEST_F(PlacementStoreTest, AFailedCaptureAtTheEndWritesNothing) {
    put_file("previous");
    start();
    build();
    // Failing the position query at the last capture must leave the earlier file text untouched
    // rather than writing a partial record.
    fake.runtime->failing.insert("query outer_position main");
    fake.runtime->end_event_loop();
    EXPECT_EQ(file_text(), "previous");
}

TEST_F(PlacementStoreTest, AnUnusableFileIsLeftUntilTheNextNormalExit) {
    put_table({{"main", SAVED}});
    // One extra byte after valid JSON makes the whole file unreadable: nothing is restored, and
    // the file is left as is until the exit rewrites it from the live window.
    auto damaged = file_text() + "x";
    put_file(damaged);
    start();
    build();
    EXPECT_TRUE(changes().empty());
    EXPECT_EQ(file_text(), damaged);
    fake.runtime->end_event_loop();
    EXPECT_EQ(written().at("main").width, 1280u);
}

TEST_F(PlacementStoreTest, TheFileIsWrittenOnceOnlyOnTheFinalExit) {
    start();
    build();
    fake.runtime->request_close("main");
    // Closing the last window does not write; only ending the event loop does.
    EXPECT_FALSE(fs::exists(file));
    fake.runtime->end_event_loop();
    put_file("kept");
    // A second end of the event loop must not write again, so the text put in by the test
    // survives.
    fake.runtime->end_event_loop();
    EXPECT_EQ(file_text(), "kept");
}

// The updater's installer hand-off, as the shell gives it: every window hidden, then the
// process ended with exit status 0.
TEST_F(PlacementStoreTest, AnInstallerHandOffWritesNothing) {
    put_table({{"main", SAVED}});
    auto before = file_text();
    // EXPECT_EXIT runs the block in a child process that must exit with status 0. The file is then
    // compared in this process, which shows the hand-off left the saved table untouched.
    EXPECT_EXIT(
        {
            start();
            build();
            fake.runtime->report_moved("main", {1, 1});
            fake.runtime->request_close("main");
            auto hooks = shell_install_hooks(fake.app);
            hooks.before_exit();
            hooks.exit_process(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(file_text(), before);
}

TEST_F(PlacementStoreTest, AFolderThatCannotBeMadeWritesNothingAndLeavesNoFile) {
    // A regular file placed where the identifier folder goes makes creating the folder fail.
    // Afterwards the root must still hold only that one entry.
    std::ofstream(root / "ai.bremholt.desktop") << "a file where the folder belongs";
    start();
    build();
    fake.runtime->end_event_loop();
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

}  // namespace
