/*
 * Pins the exact colours of the look-and-feel schemes and how the menu colours follow from them. A
 * look is flattened by paletteOf into a Palette of plain values, which is then checked against a
 * table of literals or against the palette of another look. The menu colours are tested apart from
 * that, because they stay zero until updateColourScheme fills them from the palette.
 */
#include "common/ui/lookandfeel/DarkGrayLookAndFeel.h"
#include "common/ui/lookandfeel/QorDravoLookAndFeel.h"
#include "common/ui/lookandfeel/QorLookAndFeel.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::LookAndFeelKind;

// The fields are filled by position, both in paletteOf and in the table of schemes below. Many
// neighbours share the type juce::uint32, so a swapped or inserted field still compiles but puts
// values under the wrong name.
struct Palette
{
    LookAndFeelKind kind;
    juce::uint32 highlightedText, accent, text, frame, field, altPanel, panel, deepPanel, meter, shadow;
    float gradientAmount;
    juce::uint32 button, buttonOutline, buttonOver, buttonDown;
    bool dark;

    // Compares every field, kind included, and gradientAmount exactly. Two looks can therefore
    // only be equal if both palettes were made with the same kind.
    bool operator== (const Palette&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the scheme's name for a parameter
// instead of its raw bytes.
void PrintTo (const Palette& p, std::ostream* os)
{
    *os << qor::test::nameOf (p.kind);
}

// The kind is only a label copied into the result; it is not checked against lf.
Palette paletteOf (LookAndFeelKind kind, const cmn::BaseLookAndFeel& lf)
{
    return { kind,
             lf.highlightedTextColour.getARGB(),
             lf.accentColour.getARGB(),
             lf.textColour.getARGB(),
             lf.frameColour.getARGB(),
             lf.fieldColour.getARGB(),
             lf.altPanelColour.getARGB(),
             lf.panelColour.getARGB(),
             lf.deepPanelColour.getARGB(),
             lf.meterColour.getARGB(),
             lf.shadowColour.getARGB(),
             lf.gradientAmount,
             lf.buttonColour.getARGB(),
             lf.buttonOutlineColour.getARGB(),
             lf.buttonOverColour.getARGB(),
             lf.buttonDownColour.getARGB(),
             lf.isDarkScheme() };
}

class LookAndFeelPalette : public ::testing::TestWithParam<Palette>
{
};

TEST_P (LookAndFeelPalette, HasTheSchemesEntries)
{
    const auto& want = GetParam();
    const auto lf = qor::test::makeLookAndFeel (want.kind);
    const auto got = paletteOf (want.kind, *lf);

    // Entries are compared one by one rather than with operator==, so a failure names the colour
    // that is off.
    EXPECT_EQ (got.highlightedText, want.highlightedText);
    EXPECT_EQ (got.accent, want.accent);
    EXPECT_EQ (got.text, want.text);
    EXPECT_EQ (got.frame, want.frame);
    EXPECT_EQ (got.field, want.field);
    EXPECT_EQ (got.altPanel, want.altPanel);
    EXPECT_EQ (got.panel, want.panel);
    EXPECT_EQ (got.deepPanel, want.deepPanel);
    EXPECT_EQ (got.meter, want.meter);
    EXPECT_EQ (got.shadow, want.shadow);
    EXPECT_FLOAT_EQ (got.gradientAmount, want.gradientAmount);
    EXPECT_EQ (got.button, want.button);
    EXPECT_EQ (got.buttonOutline, want.buttonOutline);
    EXPECT_EQ (got.buttonOver, want.buttonOver);
    EXPECT_EQ (got.buttonDown, want.buttonDown);
    EXPECT_EQ (got.dark, want.dark);
    // Holds for the dark schemes too: isDarkScheme being true does not imply dark fills.
    EXPECT_FALSE (lf->useDarkFills());
}

// Colours are ARGB with alpha first, so the shadow 0x80000000 is black at alpha 128 of 255.
INSTANTIATE_TEST_SUITE_P (
    Schemes, LookAndFeelPalette,
    ::testing::Values (
        Palette { LookAndFeelKind::Base, 0xfffcfcfc, 0xff1d7afa, 0xff101010, 0xffc2c2c2, 0xffffffff, 0xffe6e6e6,
                  0xfff2f2f2, 0xffe6e6e6, 0xff06b025, 0x80000000, 0.4f, 0xfffafafa, 0xffababab, 0xffdadada,
                  0xffc2c2c2, false },
        Palette { LookAndFeelKind::Dark, 0xfffcfcfc, 0xff1d7afa, 0xfff4fefe, 0xff484848, 0xff181818, 0xff202020,
                  0xff171717, 0xff302d2b, 0xff06b025, 0xff000000, 0.4f, 0xff2e2e31, 0xffbebebe, 0xff464646,
                  0xff606060, true },
        Palette { LookAndFeelKind::Standard, 0xfffcfcfc, 0xff1d7afa, 0xff101010, 0xffc2c2c2, 0xffffffff, 0xffe6e6e6,
                  0xfff2f2f2, 0xffe6e6e6, 0xff06b025, 0x80000000, 0.4f, 0xfffafafa, 0xffababab, 0xffd7e2f3,
                  0xffaabfdf, false },
        Palette { LookAndFeelKind::Product, 0xfffcfcfc, 0xffe68635, 0xffd2d5d9, 0xff484848, 0xff16181d, 0xff1e2127,
                  0xff16181d, 0xff302d2b, 0xff06b025, 0xff000000, 0.4f, 0xff292e36, 0xffbfc5ce, 0xff3f4552,
                  0xff474f5c, true }));

TEST (LookAndFeelSchemes, DarknessFollowsTheDarkClassAndItsSubclassesOnly)
{
    EXPECT_FALSE (cmn::BaseLookAndFeel().isDarkScheme());
    EXPECT_FALSE (cmn::StandardLookAndFeel().isDarkScheme());
    EXPECT_TRUE (cmn::DarkGrayLookAndFeel().isDarkScheme());
    EXPECT_TRUE (qor::QorLookAndFeel().isDarkScheme());
    EXPECT_TRUE (qor::QorDravoLookAndFeel().isDarkScheme());

    // The application's dark look changes nothing of the dark scheme.
    EXPECT_TRUE (paletteOf (LookAndFeelKind::Dark, qor::QorLookAndFeel())
                 == paletteOf (LookAndFeelKind::Dark, cmn::DarkGrayLookAndFeel()));
}

TEST (LookAndFeelSchemes, StandardDiffersFromTheBaseOnlyInHoverAndPressedFills)
{
    // Both palettes are labelled Base on purpose; different kinds would make the final comparison
    // fail whatever the colours.
    const auto base = paletteOf (LookAndFeelKind::Base, cmn::BaseLookAndFeel());
    auto standard = paletteOf (LookAndFeelKind::Base, cmn::StandardLookAndFeel());
    EXPECT_EQ (standard.buttonOver, 0xffd7e2f3u);
    EXPECT_EQ (standard.buttonDown, 0xffaabfdfu);

    // The two known differences are overwritten after they have been checked, so the equality
    // below covers all the other entries.
    standard.buttonOver = base.buttonOver;
    standard.buttonDown = base.buttonDown;
    EXPECT_TRUE (standard == base);
}

TEST (LookAndFeelMenuColours, AreTransparentUntilTheSchemeIsDerived)
{
    qor::QorDravoLookAndFeel lf;
    // A reference, so the checks after updateColourScheme see the new values; a copy would still
    // hold the zeros.
    const auto& m = lf.menuColours;
    for (auto c : { m.background, m.highlightedBackground, m.outline, m.separator, m.text, m.highlightedText,
                    m.headerText })
        EXPECT_EQ (c, 0u);

    lf.updateColourScheme();
    EXPECT_EQ (m.highlightedBackground, 0xff3f4552u);
    EXPECT_EQ (m.background, lf.panelColour.getARGB());
}

class LookAndFeelMenuColoursByScheme : public ::testing::TestWithParam<LookAndFeelKind>
{
};

TEST_P (LookAndFeelMenuColoursByScheme, FollowThePalette)
{
    // No updateColourScheme call is made here, so the test relies on makeLookAndFeel returning a
    // look whose menu colours are already derived.
    const auto lf = qor::test::makeLookAndFeel (GetParam());
    const auto& m = lf->menuColours;
    EXPECT_EQ (m.background, lf->panelColour.getARGB());
    EXPECT_EQ (m.highlightedBackground, lf->buttonOverColour.getARGB());
    EXPECT_EQ (m.outline, lf->frameColour.getARGB());
    EXPECT_EQ (m.separator, lf->frameColour.getARGB());
    EXPECT_EQ (m.text, lf->textColour.getARGB());
    // Highlighted menu text takes the normal text colour, not the palette's highlightedTextColour:
    // in the Standard scheme that is 0xff101010, not 0xfffcfcfc.
    EXPECT_EQ (m.highlightedText, lf->textColour.getARGB());
    EXPECT_EQ (m.headerText, lf->textColour.getARGB());
}

INSTANTIATE_TEST_SUITE_P (Schemes, LookAndFeelMenuColoursByScheme, ::testing::ValuesIn (qor::test::allLookAndFeelKinds),
                          [] (const auto& info) { return std::string (qor::test::nameOf (info.param)); });
} // namespace
