#include <gtest/gtest.h>

#include "placement_folder.h"

namespace {

TEST(PlacementFolder, IsTheIdentifierUnderTheRoamingApplicationData) {
    auto folder = placement_folder("ai.bremholt.desktop");
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(folder->filename().wstring(), L"ai.bremholt.desktop");
    EXPECT_EQ(folder->parent_path().filename().wstring(), L"Roaming");
    EXPECT_EQ(folder->parent_path().parent_path().filename().wstring(), L"AppData");
}

}  // namespace

// With -municode the C runtime starts at wmain, which gtest_main does not define.
int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
