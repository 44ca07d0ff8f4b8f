/*
 * Checks which typeface, heights and unit sizes a look-and-feel ends up with for a given region
 * and set of installed families. A fake provider registers itself as the source of font facts, and
 * a look-and-feel built afterwards shows its choice in its public fonts. The parameterised cases
 * cover the choice of family and style, and the later tests cover the derived fonts, typeface
 * lookup and the free unit functions. The provider has to be in place before the look-and-feel is
 * constructed and is unregistered when it goes out of scope.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/EmbeddedFonts.h"
#include "common/ui/lookandfeel/FontProvider.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// A system whose region and installed families the test chooses.
class FakeFonts final : public cmn::FontProvider
{
public:
    FakeFonts (juce::String countryCode, std::map<juce::String, juce::StringArray> familiesAndStyles)
        : country (std::move (countryCode)), families (std::move (familiesAndStyles))
    {
        // Registers a raw pointer to this object, so the destructor has to unregister it before
        // the members die. Only one fake should exist at a time, since destroying either of two
        // would clear the registration.
        cmn::FontProvider::install (this);
    }

    ~FakeFonts() override { cmn::FontProvider::install (nullptr); }

    juce::String getCountryCode() const override { return country; }

    juce::StringArray getFamilyNames() const override
    {
        juce::StringArray names;
        for (const auto& [name, styles] : families)
            names.add (name);
        return names;
    }

    juce::StringArray getStyles (const juce::String& family) const override
    {
        const auto it = families.find (family);
        // An unknown family gives an empty list instead of an error.
        return it != families.end() ? it->second : juce::StringArray();
    }

private:
    juce::String country;
    std::map<juce::String, juce::StringArray> families;
};

// One row of the table: the region and installed fonts go in, the family and style come out. A
// null family means that no installed font qualifies, and then the style is not compared.
struct FaceCase
{
    const char* title;
    const char* country;
    std::map<juce::String, juce::StringArray> installed;
    const char* family; // nullptr: the embedded face
    const char* style;
};

void PrintTo (const FaceCase& c, std::ostream* os)
{
    *os << c.title;
}

class LookAndFeelFace : public ::testing::TestWithParam<FaceCase>
{
};

TEST_P (LookAndFeelFace, FollowsRegionAndInstalledFamilies)
{
    const auto& c = GetParam();
    // Declared before the look-and-feel so that its constructor already sees the fake, and so that
    // the fake is destroyed after it.
    FakeFonts fonts (c.country, c.installed);
    cmn::BaseLookAndFeel lf;

    if (c.family == nullptr)
    {
        // Compares typeface pointers, so the font has to use the very embedded face and not just
        // one with the same name.
        EXPECT_EQ (lf.baseFont.getTypefacePtr(), cmn::EmbeddedFonts::getRegular());
    }
    else
    {
        EXPECT_EQ (lf.baseFont.getTypefaceName(), juce::String (c.family));
        EXPECT_EQ (lf.baseFont.getTypefaceStyle(), juce::String (c.style));
    }
    // Height and unit are checked outside the branch because they must not depend on the face that
    // was chosen.
    EXPECT_FLOAT_EQ (lf.baseFont.getHeight(), 15.0f);
    EXPECT_EQ (lf.unitHeight, 16);
}

// "Regular" is not first in either list, so taking the first style a family offers would fail the
// cases that expect "Regular" or "Medium".
const juce::StringArray arialStyles { "Bold", "Regular" };
const juce::StringArray helveticaStyles { "Light", "Medium", "Regular", "Bold" };

// The country code is matched regardless of case and surrounding spaces: "JP" and " tw " both lead
// to Arial Unicode MS. Family names must match exactly, so ".Helvetica Neue" and "helvetica neue"
// both end at the embedded face. The families are not interchangeable between regions either: "jp"
// with only Helvetica Neue installed gets the embedded face too.
INSTANTIATE_TEST_SUITE_P (
    Regions, LookAndFeelFace,
    ::testing::Values (
        FaceCase { "japan_upper_case", "JP", { { "Arial Unicode MS", arialStyles }, { "Helvetica Neue", helveticaStyles } },
                   "Arial Unicode MS", "Regular" },
        FaceCase { "taiwan_padded", " tw ", { { "Arial Unicode MS", arialStyles } }, "Arial Unicode MS", "Regular" },
        FaceCase { "china_without_regular", "cn", { { "Arial Unicode MS", { "Bold" } } }, "Arial Unicode MS", "Regular" },
        FaceCase { "elsewhere_medium", "DE", { { "Arial Unicode MS", arialStyles }, { "Helvetica Neue", helveticaStyles } },
                   "Helvetica Neue", "Medium" },
        FaceCase { "elsewhere_regular", "US", { { "Helvetica Neue", { "Light", "Regular" } } }, "Helvetica Neue",
                   "Regular" },
        FaceCase { "hidden_family", "US", { { ".Helvetica Neue", helveticaStyles } }, nullptr, "" },
        FaceCase { "name_differs_in_case", "US", { { "helvetica neue", helveticaStyles } }, nullptr, "" },
        FaceCase { "japan_without_arial", "jp", { { "Helvetica Neue", helveticaStyles } }, nullptr, "" },
        FaceCase { "nothing_installed", "GB", {}, nullptr, "" }),
    [] (const auto& info) { return std::string (info.param.title); });

TEST (LookAndFeelFace, FamilyWithoutWantedOrRegularStyleIsPlain)
{
    // "Regular" is what JUCE calls the plain style.
    FakeFonts fonts ("cn", { { "Arial Unicode MS", { "Bold" } } });
    // Only "Bold" is installed, yet the base font must still ask for the plain style, while the
    // bold font keeps the family and is bold.
    cmn::BaseLookAndFeel lf;
    EXPECT_EQ (lf.baseFont.getTypefaceName(), "Arial Unicode MS");
    EXPECT_FALSE (lf.baseFont.isBold());
    EXPECT_EQ (lf.boldFont.getTypefaceName(), "Arial Unicode MS");
    EXPECT_TRUE (lf.boldFont.isBold());
}

TEST (LookAndFeelFonts, EmbeddedFacesGiveTheEightFontsAndUnits)
{
    FakeFonts fonts ("GB", {});
    cmn::BaseLookAndFeel lf;

    struct Expected
    {
        // Refers to a font inside the look-and-feel, which therefore has to outlive the table.
        const juce::Font& font;
        float height;
        bool bold, underlined;
    };
    const Expected table[] = { { lf.baseFont, 15.0f, false, false },      { lf.boldFont, 15.0f, true, false },
                               { lf.plainFont, 15.0f, false, false },     { lf.underlinedFont, 15.0f, false, true },
                               { lf.smallFont, 11.0f, false, false },     { lf.largeFont, 25.0f, false, false },
                               { lf.titleFont, 19.0f, false, false },     { lf.boldTitleFont, 19.0f, true, false } };
    for (const auto& e : table)
    {
        SCOPED_TRACE (e.font.toString().toStdString());
        // Boldness must come from the separate bold face, not from the regular face with a bold
        // flag; underlining, in contrast, keeps the regular face.
        EXPECT_EQ (e.font.getTypefacePtr(), e.bold ? cmn::EmbeddedFonts::getBold() : cmn::EmbeddedFonts::getRegular());
        EXPECT_FLOAT_EQ (e.font.getHeight(), e.height);
        EXPECT_EQ (e.font.isBold(), e.bold);
        EXPECT_EQ (e.font.isUnderlined(), e.underlined);
    }

    // The "W" of the embedded face is 12.74 px wide at height 15.
    EXPECT_NEAR (lf.baseFont.getStringWidthFloat ("W"), 12.74f, 0.01f);
    EXPECT_EQ (lf.unitHeight, 16);
    // The width unit is a whole number: the 12.74 px of the "W" become 13.
    EXPECT_EQ (lf.unitWidth, 13);
}

TEST (LookAndFeelFonts, EmbeddedFamilyResolvesToTheEmbeddedFaces)
{
    // No fake provider is needed, because each font below names its family outright.
    cmn::BaseLookAndFeel lf;
    const auto family = cmn::EmbeddedFonts::getFamilyName();
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (family, 15.0f, juce::Font::plain)), cmn::EmbeddedFonts::getRegular());
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (family, 12.0f, juce::Font::bold)), cmn::EmbeddedFonts::getBold());
    // A style the embedded family does not have, here "Book", resolves to the regular face.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (family, 15.0f, juce::Font::plain).withTypefaceStyle ("Book")),
               cmn::EmbeddedFonts::getRegular());

    // A font of another family must not be caught by the embedded lookup.
    const auto other = lf.getTypefaceForFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 15.0f, 0));
    EXPECT_NE (other, cmn::EmbeddedFonts::getRegular());
    EXPECT_NE (other, cmn::EmbeddedFonts::getBold());
}

TEST (LookAndFeelFonts, UnitAccessorsFallBackToTheEmbeddedFaceUnderAPlainDefault)
{
    // A stock JUCE look-and-feel is not one of the application's own, so the accessor returns null
    // and the unit functions have to answer without it.
    juce::LookAndFeel_V4 plain;
    auto& desktop = juce::Desktop::getInstance();
    juce::WeakReference<juce::LookAndFeel> previous (&desktop.getDefaultLookAndFeel());
    juce::LookAndFeel::setDefaultLookAndFeel (&plain);
    EXPECT_EQ (cmn::getAppLookAndFeel(), nullptr);
    EXPECT_EQ (cmn::getLookAndFeelUnitHeight(), 16);
    EXPECT_EQ (cmn::getLookAndFeelUnitWidth(), 13);
    // The default is put back while the local look-and-feel still exists. The checks above are
    // EXPECTs, so a failed one still lets control reach this line.
    juce::LookAndFeel::setDefaultLookAndFeel (previous.get());
}
} // namespace
