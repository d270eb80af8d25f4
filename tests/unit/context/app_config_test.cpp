// The build-time configuration and package information in the context.
#include "app_config.h"

#include <gtest/gtest.h>

#include "app_context.h"
#include "settings.h"

namespace {

// Builds the context once per test from the embedded page table; the tests only read its fields.
class BuiltContext : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = build_app_context(embedded_page_table());
        // If building fails, the ASSERT ends the test before context is read.
        ASSERT_TRUE(built.has_value());
        context = std::make_unique<AppContext>(std::move(*built));
    }
    std::unique_ptr<AppContext> context;
};

TEST_F(BuiltContext, IdentityPolicyAndPackaging) {
    const auto& config = context->config;
    EXPECT_EQ(config.product_name, "The Corvel");
    EXPECT_EQ(config.version, "0.5.0");
    EXPECT_EQ(config.identifier, "ai.bremholt.desktop");
    EXPECT_EQ(config.content_security_policy,
              "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' "
              "'unsafe-inline'; img-src 'self' data:");
    EXPECT_EQ(config.content_security_policy.size(), 109u);
    EXPECT_EQ(config.frontend_dir, "../shell-ui");
    EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_FALSE(config.global_api);
}

TEST_F(BuiltContext, OnlyTheSplashWindowIsConfigured) {
    // The ASSERT stops the test before windows[0] is read if the list is empty.
    ASSERT_EQ(context->config.windows.size(), 1u);
    const auto& w = context->config.windows[0];
    EXPECT_EQ(w.label, "splashscreen");
    EXPECT_EQ(w.url, "splash.html");
    EXPECT_EQ(w.title, "The Corvel.");
    EXPECT_EQ(w.width, 460.0);
    EXPECT_EQ(w.height, 340.0);
    // The optional position and both size limits are all unset.
    EXPECT_FALSE(w.position || w.min_size || w.max_size);
    // Pairs each flag with its name so a failing check says which flag it was.
    struct Flag {
        const char* name;
        bool value;
        bool expected;
    };
    // Each value is copied from w when the list is built, so the loop checks the configured flags
    // against the expected ones.
    for (const auto& [name, value, expected] : {
             Flag{"center", w.center, true},
             Flag{"resizable", w.resizable, false},
             Flag{"decorations", w.decorations, false},
             Flag{"alwaysOnTop", w.always_on_top, true},
             Flag{"alwaysOnBottom", w.always_on_bottom, false},
             Flag{"create", w.create, true},
             Flag{"visible", w.visible, true},
             Flag{"focus", w.focus, true},
             Flag{"focusable", w.focusable, true},
             Flag{"dragDropEnabled", w.drag_drop_enabled, true},
             Flag{"maximizable", w.maximizable, true},
             Flag{"minimizable", w.minimizable, true},
             Flag{"closable", w.closable, true},
             Flag{"fullscreen", w.fullscreen, false},
             Flag{"maximized", w.maximized, false},
             Flag{"transparent", w.transparent, false},
             Flag{"skipTaskbar", w.skip_taskbar, false},
             Flag{"visibleOnAllWorkspaces", w.visible_on_all_workspaces, false},
             Flag{"contentProtected", w.content_protected, false},
             Flag{"shadow", w.shadow, true},
         }) {
        EXPECT_EQ(value, expected) << name;
    }
}

TEST_F(BuiltContext, FacilitySettings) {
    const auto& settings = context->config.facility_settings;
    // Exactly two facility settings are present: deep-link and updater.
    ASSERT_EQ(settings.size(), 2u);
    // dump() compares the whole deep-link object as compact JSON text, nesting included.
    EXPECT_EQ(settings.at("deep-link").dump(), R"({"desktop":{"schemes":["vizuvoziv"]}})");
    const auto& updater = settings.at("updater");
    // The updater object holds only endpoints and pubkey.
    EXPECT_EQ(updater.size(), 2u);
    EXPECT_EQ(updater.at("endpoints"), nlohmann::json::array({std::string(UPDATE_ENDPOINT)}));
    EXPECT_EQ(updater.at("pubkey"), std::string(UPDATE_PUBLIC_KEY));
    const auto endpoint = updater.at("endpoints")[0].get<std::string>();
    // Besides matching the constant, the endpoint must use https, end in the fixed path and
    // contain no { placeholder.
    EXPECT_TRUE(endpoint.starts_with("https://"));
    EXPECT_TRUE(endpoint.ends_with("/desktop/latest.json"));
    EXPECT_EQ(endpoint.find('{'), std::string::npos) << "no placeholder to expand";
}

TEST_F(BuiltContext, IconPackageAndNothingForPages) {
    // The ASSERT guards the dereferences below.
    ASSERT_TRUE(context->default_window_icon.has_value());
    EXPECT_EQ(context->default_window_icon->rgba.size(), 4096u);
    // Neither an app icon nor facility scripts are built.
    EXPECT_FALSE(context->app_icon.has_value());
    EXPECT_FALSE(context->facility_scripts.has_value());
    const auto& package = context->package;
    EXPECT_EQ(package.name, "The Corvel");
    EXPECT_EQ(package.authors.size(), 7u);
    EXPECT_EQ(package.description, "The Corvel. - desktop shell");
    EXPECT_EQ(package.package_name, "vizuvoziv-desktop");
}

TEST_F(BuiltContext, PackageVersionOrdersAsZeroFiveZero) {
    // The version is split into parts, with empty pre-release and build.
    const auto& version = context->package.version;
    EXPECT_EQ(version.major, 0u);
    EXPECT_EQ(version.minor, 5u);
    EXPECT_EQ(version.patch, 0u);
    EXPECT_TRUE(version.pre_release.empty());
    EXPECT_TRUE(version.build.empty());
    for (const auto* newer : {"0.5.1", "0.6.0", "1.0.0"}) {
        // A higher patch, minor or major compares greater.
        EXPECT_EQ(semver_compare(*parse_semver(newer), version), std::strong_ordering::greater);
    }
    // A pre-release of the same version orders below it, just as a lower patch does.
    for (const auto* older : {"0.4.9", "0.5.0-rc.1"}) {
        EXPECT_EQ(semver_compare(*parse_semver(older), version), std::strong_ordering::less);
    }
    EXPECT_EQ(semver_compare(*parse_semver("0.5.0"), version), std::strong_ordering::equal);
}

TEST(PackageMeta, MalformedVersionIsAFailureValue) {
    // Both a two-part version and a leading v are rejected as a failure value.
    EXPECT_FALSE(make_package_meta("0.5").has_value());
    EXPECT_FALSE(make_package_meta("v0.5.0").has_value());
}

}  // namespace
