/*
 * Sets up the fonts, size units and light palette that the widget drawing relies on, and answers a
 * few small look-and-feel requests itself. Construction runs in a fixed order: a face is chosen
 * from the region and the installed families, the fonts are made from it, the units are measured
 * from the base font, and the colour table is filled from the finished palette. The free functions
 * at the end look up JUCE's default look-and-feel on each call, so they follow a change of
 * default.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include "common/ui/lookandfeel/EmbeddedFonts.h"
#include "common/ui/lookandfeel/FontProvider.h"

namespace cmn
{
namespace
{
// The choice handed to the constructor. When embedded is set, family and style are not read; an
// empty style means that no style name was picked and the plain font is used.
struct UiFace
{
    juce::String family, style;
    bool embedded = false;
};

// The interface face follows the user's region: a face with the CJK ranges for China, Taiwan and
// Japan, a Latin one elsewhere. Where neither is installed (the usual case on Linux) the embedded
// face stands in. Families whose name starts with "." are private system faces and never match.
UiFace chooseFace (const FontProvider& provider)
{
    // Trimmed and lower-cased so that a code such as " JP " still compares equal to "jp".
    const auto country = provider.getCountryCode().trim().toLowerCase();
    const bool cjk = country == "cn" || country == "tw" || country == "jp";
    const juce::String wantedFamily = cjk ? "Arial Unicode MS" : "Helvetica Neue";
    const juce::String wantedStyle = cjk ? "" : "Medium";

    juce::StringArray families;
    for (const auto& name : provider.getFamilyNames())
        if (! name.startsWith ("."))
            families.add (name);
    families.sort (false);

    if (! families.contains (wantedFamily))
        return { EmbeddedFonts::getFamilyName(), {}, true };

    const auto styles = provider.getStyles (wantedFamily);
    // The wanted style comes first, then "Regular". With neither present the style stays empty, as
    // asking for a style the family lacks would leave the result to font substitution.
    juce::String style;
    if (wantedStyle.isNotEmpty() && styles.contains (wantedStyle))
        style = wantedStyle;
    else if (styles.contains ("Regular"))
        style = "Regular";
    return { wantedFamily, style, false };
}
} // namespace

BaseLookAndFeel::BaseLookAndFeel()
{
    const auto face = chooseFace (FontProvider::get());
    if (face.embedded)
    {
        // Built from the faces themselves so that measuring never depends on which
        // look-and-feel is JUCE's default when the typeface is first looked up.
        baseFont = EmbeddedFonts::makeFont (15.0f, false);
        boldFont = EmbeddedFonts::makeFont (15.0f, true);
        boldTitleFont = EmbeddedFonts::makeFont (19.0f, true);
    }
    else
    {
        baseFont = face.style.isNotEmpty() ? juce::Font (face.family, face.style, 15.0f)
                                           : juce::Font (face.family, 15.0f, juce::Font::plain);
        boldFont = baseFont.withStyle (baseFont.getStyleFlags() | juce::Font::bold);
        boldTitleFont = baseFont.withHeight (19.0f).withStyle (baseFont.getStyleFlags() | juce::Font::bold);
    }
    plainFont = baseFont;
    underlinedFont = baseFont;
    underlinedFont.setUnderline (true);
    smallFont = baseFont.withHeight (11.0f);
    largeFont = baseFont.withHeight (25.0f);
    titleFont = baseFont.withHeight (19.0f);

    // Adding a half before rounding keeps the unit from falling below the font's measure: a height
    // of 15 gives 15.5 and so 16, and a width of 13.2 gives 13.7 and so 14.
    unitHeight = juce::roundToInt (baseFont.getHeight() + 0.5f);
    unitWidth = juce::roundToInt (baseFont.getStringWidthFloat ("W") + 0.5f);

    highlightedTextColour = juce::Colour (0xfffcfcfc);
    accentColour = juce::Colour (0xff1d7afa);
    textColour = juce::Colour (0xff101010);
    frameColour = juce::Colour (0xffc2c2c2);
    fieldColour = juce::Colour (0xffffffff);
    altPanelColour = juce::Colour (0xffe6e6e6);
    panelColour = juce::Colour (0xfff2f2f2);
    deepPanelColour = juce::Colour (0xffe6e6e6);
    meterColour = juce::Colour (0xff06b025);
    shadowColour = juce::Colour (0x80000000);
    gradientAmount = 0.4f;
    buttonColour = juce::Colour (0xfffafafa);
    buttonOutlineColour = juce::Colour (0xffababab);
    buttonOverColour = juce::Colour (0xffdadada);
    buttonDownColour = juce::Colour (0xffc2c2c2);

    // This shadow has its own black at about 35% alpha (0x59 of 0xff) and does not use
    // shadowColour, so a palette change leaves it alone.
    dropShadow.setShadowProperties (juce::DropShadow (juce::Colour (0x59000000), 5, {}));
    // Must follow the palette assignments. A subclass body runs after this one, so a subclass that
    // alters the palette has to fill the table again.
    fillColourTable();
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

//==============================================================================
juce::Typeface::Ptr BaseLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto face = EmbeddedFonts::findFaceFor (font))
        return face;
    return juce::LookAndFeel::getTypefaceForFont (font);
}

void BaseLookAndFeel::drawSpinningWaitAnimation (juce::Graphics& g, const juce::Colour& colour, int x, int y,
                                                 int w, int h)
{
    drawSpinningWaitFrame (g, colour, { x, y, w, h }, juce::Time::getMillisecondCounter());
}

// The picture depends only on the arguments. The step advances every 100 ms and wraps after 12,
// one turn in 1.2 seconds: at 1530 ms it is 15 % 12 = 3.
void BaseLookAndFeel::drawSpinningWaitFrame (juce::Graphics& g, juce::Colour colour, juce::Rectangle<int> area,
                                             juce::uint32 milliseconds)
{
    const auto radius = 0.4f * (float) juce::jmin (area.getWidth(), area.getHeight());
    const auto thickness = 0.15f * radius;
    const auto centre = area.toFloat().getCentre();
    const auto step = (int) ((milliseconds / 100) % 12);

    juce::Path spoke;
    // The spoke lies along the x axis, centred on it, from 0.4 to 1.0 of the radius, so turning it
    // about the origin gives each position. In a 40 x 40 area the radius is 16 and the spoke runs
    // from 6.4 to 16.
    spoke.addRoundedRectangle (0.4f * radius, -0.5f * thickness, 0.6f * radius, thickness, 0.5f * thickness);

    for (int i = 0; i < 12; ++i)
    {
        // Adding 12 keeps the remainder from going negative. At step 3, spoke 2 gets 12/12, spoke
        // 1 gets 11/12 and spoke 3 only 1/12, so the tail fades behind the brightest spoke.
        const auto brightness = (float) ((i - step + 12) % 12 + 1) / 12.0f;
        g.setColour (colour.withMultipliedAlpha (brightness));
        // Rotation has to come before translation; the other way round the spoke would swing about
        // the component's origin.
        g.fillPath (spoke, juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::pi / 6.0f)
                                   .translated (centre));
    }
}

juce::Path BaseLookAndFeel::getTickShape (float)
{
    // An empty path, so a caller that fills this shape paints nothing.
    return {};
}

juce::Path BaseLookAndFeel::getCrossShape (float)
{
    return {};
}

std::unique_ptr<juce::DropShadower> BaseLookAndFeel::createDropShadowerForComponent (juce::Component&)
{
    // shadowColour is read at the time of the call, so a subclass's palette applies.
    return std::make_unique<juce::DropShadower> (juce::DropShadow (shadowColour, 10, { 0, 2 }));
}

std::unique_ptr<juce::FocusOutline> BaseLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    // A translucent yellow frame over the focused component's screen bounds.
    struct WindowProperties final : juce::FocusOutline::OutlineWindowProperties
    {
        juce::Rectangle<int> getOutlineBounds (juce::Component& focused) override
        {
            return focused.getScreenBounds();
        }

        void drawOutline (juce::Graphics& g, int width, int height) override
        {
            g.setColour (juce::Colour (0x99ffff00));
            // The stroke is centred on the window's edge, so about half of its 3 pixels falls
            // inside.
            g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 3.0f, 3.0f);
        }
    };

    return std::make_unique<juce::FocusOutline> (std::make_unique<WindowProperties>());
}

bool BaseLookAndFeel::isDarkScheme() const
{
    return false;
}

bool BaseLookAndFeel::useDarkFills() const
{
    return false;
}

//==============================================================================
BaseLookAndFeel* getAppLookAndFeel()
{
    // The cast gives null for a look-and-feel of another type, so callers must check the result.
    return dynamic_cast<BaseLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel());
}

const BaseLookAndFeel* paletteFor (juce::Component& component)
{
    if (auto* lf = getAppLookAndFeel())
        return lf;
    return dynamic_cast<const BaseLookAndFeel*> (&component.getLookAndFeel());
}

int getLookAndFeelUnitHeight()
{
    if (auto* lf = getAppLookAndFeel())
        return lf->unitHeight;
    // Matches what the constructor computes for a 15-pixel font: 16.
    return juce::roundToInt (15.0f + 0.5f);
}

int getLookAndFeelUnitWidth()
{
    if (auto* lf = getAppLookAndFeel())
        return lf->unitWidth;
    // Measures the embedded font with the constructor's formula, building the font on each call.
    return juce::roundToInt (EmbeddedFonts::makeFont (15.0f, false).getStringWidthFloat ("W") + 0.5f);
}
} // namespace cmn
