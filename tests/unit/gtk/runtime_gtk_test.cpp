// The GTK runtime against the real WebKit on a virtual display, with pages from a loopback
// server and the local pages of the context.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gtk_world.h"
#include "local_origin.h"

namespace {

class GtkRuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(gtk_world().setup_failure, "") << "the GTK world could not be built";
    }
    AppRef app() { return gtk_world().app; }
    std::string http(const std::string& path) { return gtk_world().http->url(path); }
};

// Reports from inside the page how its policy treats it, by moving to "?probe=<findings>".
constexpr const char* POLICY_PROBE = R"(addEventListener('DOMContentLoaded', () => {
  if (location.search.startsWith('?probe')) return;
  const found = [];
  try { eval('1'); found.push('eval-ran'); } catch (e) { found.push('eval-blocked'); }
  const script = document.createElement('script');
  script.textContent = 'window.__injected = 1';
  document.head.appendChild(script);
  found.push(window.__injected ? 'unhashed-ran' : 'unhashed-blocked');
  found.push(document.getElementById('count').textContent ? 'page-script-ran' : 'page-script-blocked');
  const background = getComputedStyle(document.body).backgroundColor;
  found.push(background === 'rgba(0, 0, 0, 0)' ? 'style-blocked' : 'style-applied');
  found.push(isSecureContext ? 'secure' : 'insecure');
  location.replace(location.pathname + '?probe=' + found.join(','));
});)";

TEST_F(GtkRuntimeTest, LocalPageRunsOnlyItsOwnScriptAndStyle) {
    WindowOptions options;
    options.init_scripts = {POLICY_PROBE};
    auto page = local_origin() + "/offline.html?to=https://app.test/";
    auto window = open_test_window("policy", page, options);
    auto probed = local_origin() +
                  "/offline.html?probe=eval-blocked,unhashed-blocked,page-script-ran,"
                  "style-applied,secure";
    EXPECT_TRUE(pump_until([&] { return saw_load("policy", probed, LoadPhase::Finished); }));
    close_test_window(window);
}

// The failure notice takes the window elsewhere at once, as the shell's return to the offline
// page does; nothing of WebKit's error page may swallow that navigation or be reported.
TEST_F(GtkRuntimeTest, FailedLoadSendsOneFailedNoticeAndNoFinishedOne) {
    auto down = "http://127.0.0.1:" + std::to_string(refused_port()) + "/down";
    auto window = open_test_window("failing", http("/plain"));
    gtk_world().on_failed_load = [&](const WindowRef& view, const LoadFailedNotice&) {
        (void)navigate_window(WindowRef{view.app, view.label}, *parse_url(http("/inner")));
    };
    ASSERT_TRUE(navigate_window(window, *parse_url(down)));
    EXPECT_TRUE(
        pump_until([&] { return saw_load("failing", http("/inner"), LoadPhase::Finished); }, 30));
    gtk_world().on_failed_load = nullptr;
    EXPECT_EQ(count_loads("failing", down, LoadPhase::Started), 1);
    EXPECT_EQ(count_loads("failing", down, LoadPhase::Finished), 0);
    EXPECT_EQ(count_loads("failing", "", LoadPhase::Finished), 0);
    EXPECT_EQ(failed_loads_of("failing"), std::vector<std::string>{down});
    close_test_window(window);
}

TEST_F(GtkRuntimeTest, NavigationHandlerDecidesTopFramePagesOnly) {
    std::vector<std::string> decided;
    WindowOptions options;
    options.navigation_handler = [&decided](const Url& url) {
        decided.push_back(url.path);
        return !url.path.starts_with("/refused");
    };
    auto window = open_test_window("policed", http("/with-frame"), options);
    ASSERT_TRUE(pump_until([&] { return decided.size() >= 2; }));
    // A page allowed after the refused one: once it has loaded, the refused page and the frame
    // have had every chance to show up.
    ASSERT_TRUE(eval_script(window, "location.href = '/plain'"));
    ASSERT_TRUE(
        pump_until([&] { return saw_load("policed", http("/plain"), LoadPhase::Finished); }));
    EXPECT_EQ(decided, (std::vector<std::string>{"/with-frame", "/refused-page", "/plain"}));
    EXPECT_FALSE(saw_load("policed", http("/refused-page"), LoadPhase::Finished));
    EXPECT_TRUE(failed_loads_of("policed").empty());
    close_test_window(window);
}

TEST_F(GtkRuntimeTest, WindowOperationsFromAnotherThread) {
    auto window = open_test_window("threads", http("/plain"));
    std::atomic<bool> done = false;
    Result<> unknown, evaluated, shown;
    Result<WindowRef> built = fail("not built");
    std::thread worker([&] {
        unknown = eval_script(WindowRef{app(), "nobody"}, "1");
        evaluated = eval_script(window, "location.href = '/inner'");
        shown = show_window(window);
        built = build_window(app(), "built-off-loop", *parse_url(http("/plain")), {});
        done = true;
    });
    EXPECT_TRUE(pump_until([&] { return done.load(); }));
    worker.join();
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(evaluated);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(built);
    EXPECT_TRUE(
        pump_until([&] { return saw_load("threads", http("/inner"), LoadPhase::Finished); }));
    EXPECT_TRUE(find_window(app(), "built-off-loop"));
    close_test_window(WindowRef{app(), "built-off-loop"});
    close_test_window(window);
}

TEST_F(GtkRuntimeTest, DuplicateLabelIsRefused) {
    auto window = open_test_window("twice", http("/plain"));
    EXPECT_FALSE(build_window(app(), "twice", *parse_url(http("/inner")), {}));
    close_test_window(window);
}

// Ctrl and Shift clicks need real input events (a script's MouseEvent carries no modifiers into
// WebKit's navigation action); their rule is covered by the link rules' own test.
TEST_F(GtkRuntimeTest, NewWindowLinksAndWindowOpenGoToTheDefaultHandler) {
    std::vector<std::string> decided;
    WindowOptions options;
    options.navigation_handler = [&decided](const Url& url) {
        decided.push_back(url_href(url));
        return true;
    };
    auto window = open_test_window("links", http("/links"), options);
    auto opened = [](std::size_t n) {
        return pump_until([n] { return opened_externally().size() >= n; });
    };
    ASSERT_TRUE(eval_script(window, "document.getElementById('blank').click()"));
    EXPECT_TRUE(opened(1));
    ASSERT_TRUE(eval_script(window, "document.getElementById('local').click()"));
    ASSERT_TRUE(eval_script(window, "window.open('mailto:someone@browser.test')"));
    EXPECT_TRUE(opened(2));
    // One more that must open, after which nothing of the local link can still come.
    ASSERT_TRUE(eval_script(window, "window.open('mailto:last@browser.test')"));
    EXPECT_TRUE(opened(3));
    EXPECT_EQ(opened_externally(),
              (std::vector<std::string>{"https://browser.test/blank", "mailto:someone@browser.test",
                                        "mailto:last@browser.test"}));
    EXPECT_EQ(decided, (std::vector<std::string>{http("/links")}));
    EXPECT_EQ(window_labels(app()).size(), 2u);  // the anchor and this one: no new web view
    close_test_window(window);
}

}  // namespace
