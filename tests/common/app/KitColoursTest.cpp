// The kit's icon colours come from the look-and-feel the service object makes the default.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "common/ui/lookandfeel/ThemeColours.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
// The parameter chooses the dark scheme when true and the light one when false.
class KitColours : public ::testing::TestWithParam<bool>
{
};

TEST_P (KitColours, FollowTheServiceObjectsLookAndFeel)
{
    const bool dark = GetParam();
    auto app = qor::test::TestApp::create();
    app->initialise();
    // The scheme is switched before any colour is read, so the functions below must follow the
    // current look-and-feel and not the one in force at start.
    app->setDarkTheme (dark);

    auto* lf = cmn::getAppLookAndFeel();
    ASSERT_NE (lf, nullptr);
    ASSERT_EQ (lf->isDarkScheme(), dark);
    EXPECT_EQ (cmn::getThemeAccentColour(), lf->accentColour);
    EXPECT_EQ (cmn::getThemeTextColour(), lf->textColour);

    const auto colours = cmn::getSvgButtonColours (0.75f, false, {});
    // An opacity of 0.75 gives an alpha of 0.75 * 255 = 191.25, cut to 191. The colour itself is
    // unchanged.
    EXPECT_EQ (colours.normal, lf->textColour.withAlpha ((juce::uint8) 191));
    EXPECT_EQ (colours.on, lf->accentColour.withAlpha ((juce::uint8) 191));
}

INSTANTIATE_TEST_SUITE_P (AppBase, KitColours, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Dark" : "Light"; });
} // namespace
