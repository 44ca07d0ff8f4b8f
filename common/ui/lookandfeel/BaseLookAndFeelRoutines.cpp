// Drawing routines shared by the look-and-feel's own widget drawing and the program's custom
// widgets: flat buttons, combo boxes, SVG buttons, LEDs.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <vector>

namespace cmn
{
// Paints in one of two ways. A button without connected edges is a plain rectangle, while one
// joined to neighbours becomes a path with some rounded corners. The colours are settled before
// the split, so both ways show the same states.
void BaseLookAndFeel::drawImageButtonBackground (juce::Graphics& g, juce::Button& button, bool drawOutline,
                                                 bool isMouseOver, bool isMouseDown, juce::Colour customColour)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const bool enabled = button.isEnabled();
    const bool toggled = button.getToggleState();
    const bool focused = button.hasKeyboardFocus (false);

    juce::Colour fill, outline;
    // Fills in both colours from the button's state; a custom colour may replace them below.
    getButtonColours (enabled, toggled, focused, isMouseDown, isMouseOver, fill, outline);

    // A fully transparent custom colour means that none was given. A custom colour counts only
    // while the button is toggled on, and is then painted flat, without the gradient.
    const bool custom = toggled && customColour.getAlpha() > 0;
    if (custom)
        fill = outline = customColour;

    const auto edges = button.getConnectedEdgeFlags();
    if (edges == 0)
    {
        if (toggled)
        {
            fillButtonArea (g, fill, width, height, ! custom);
        }
        else
        {
            g.setColour (fill);
            g.fillRect (0, 0, width, height);
        }

        if (drawOutline)
        {
            g.setColour (outline);
            g.drawRect (0, 0, width, height, 1);
        }
        return;
    }

    // The path below is one pixel smaller than the button in each direction, so a size of 1 would
    // leave it empty.
    if (width - 1 <= 0 || height - 1 <= 0)
        return;

    const bool left = (edges & juce::Button::ConnectedOnLeft) != 0;
    const bool right = (edges & juce::Button::ConnectedOnRight) != 0;
    const bool top = (edges & juce::Button::ConnectedOnTop) != 0;
    const bool bottom = (edges & juce::Button::ConnectedOnBottom) != 0;

    // A corner stays round only where neither of its edges joins a neighbour.
    constexpr float corner = 4.0f;
    // The half-pixel offset puts the 1-pixel outline on pixel centres, which keeps it sharp. The
    // flags run top left, top right, bottom left, bottom right: a button joined only on its left
    // gets square left corners and round right ones.
    juce::Path path;
    path.addRoundedRectangle (0.5f, 0.5f, (float) (width - 1), (float) (height - 1), corner, corner,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    if (toggled && ! custom)
        g.setGradientFill (juce::ColourGradient (fill.brighter (gradientAmount), 0.0f, 0.0f, fill, 0.0f,
                                                 (float) (height - 1), false));
    else
        g.setColour (fill);
    g.fillPath (path);

    if (drawOutline)
    {
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
}

// Fills the full rectangle from the origin, square corners included, so it suits only buttons
// without rounded corners. The gradient runs from a brighter tone at the top to the given colour
// at the bottom.
void BaseLookAndFeel::fillButtonArea (juce::Graphics& g, juce::Colour colour, int width, int height,
                                      bool withGradient) const
{
    if (withGradient)
        g.setGradientFill (juce::ColourGradient (colour.brighter (gradientAmount), 0.0f, 0.0f, colour, 0.0f,
                                                 (float) height, false));
    else
        g.setColour (colour);
    g.fillRect (0, 0, width, height);
}

void BaseLookAndFeel::drawComboBoxBackground (juce::Graphics& g, int width, int height, bool isButtonDown,
                                              bool isMouseOver, int buttonX, int buttonY, int buttonW, int buttonH,
                                              juce::ComboBox& comboBox) const
{
    const bool enabled = comboBox.isEnabled();
    // The first match wins: disabled, then pressed, then hovered. While the popup is open,
    // hovering no longer brightens the box.
    const auto fill = ! enabled                                     ? buttonColour.withMultipliedAlpha (0.5f)
                      : isButtonDown                                ? buttonDownColour
                      : (isMouseOver && ! comboBox.isPopupActive()) ? buttonOverColour
                                                                    : buttonColour;
    // Keyboard focus decides before the enabled state does. Without focus the outline has 80
    // percent alpha when enabled (0xcc) and 20 percent when disabled (0x33).
    const auto outline = comboBox.hasKeyboardFocus (false)
                             ? accentColour.withAlpha ((juce::uint8) 0x80)
                             : buttonOutlineColour.withAlpha ((juce::uint8) (enabled ? 0xcc : 0x33));

    // An editable box reads as an input field in every state.
    g.setColour (comboBox.isTextEditable() ? fieldColour : fill);
    g.fillRect (0, 0, width, height);
    g.setColour (outline);
    g.drawRect (0, 0, width, height, 1);

    drawDropDownArrow (g, textColour, enabled, (float) buttonX, (float) buttonY, (float) buttonW, (float) buttonH);
}

// Places the chevron in proportion to the given rectangle: in a 20 by 20 area at the origin it
// runs from (6, 9) down to (10, 13) and up to (14, 9). The disabled state is shown through alpha
// alone.
void BaseLookAndFeel::drawDropDownArrow (juce::Graphics& g, juce::Colour colour, bool isEnabled, float x, float y,
                                         float width, float height)
{
    juce::Path chevron;
    chevron.startNewSubPath (x + 0.3f * width, y + 0.45f * height);
    chevron.lineTo (x + 0.5f * width, y + 0.65f * height);
    chevron.lineTo (x + 0.7f * width, y + 0.45f * height);

    g.setColour (colour.withMultipliedAlpha (isEnabled ? 0.55f : 0.1f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The text width comes from the caller and may be less than the button's own, while the height is
// taken from the button. The text is centred within that width, measured from the left edge.
void BaseLookAndFeel::drawTextButtonText (juce::Graphics& g, juce::TextButton& button, int textWidth)
{
    const auto height = button.getHeight();
    const auto font = getTextButtonFont (button, height);
    auto colour = button.getToggleState() ? juce::Colours::white : textColour;
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setFont (font);
    g.setColour (colour);

    const int yIndent = juce::jmin (4, juce::roundToInt (0.3f * (float) height));
    const int cornerSize = juce::jmin (textWidth, height) / 2;
    const int fontHeight = juce::roundToInt (0.6f * font.getHeight());
    // A connected side gets a smaller indent, since it has no round corner to avoid. With a text
    // width of 80, a height of 24 and a font height of 15, cornerSize is 12 and the limit 9, which
    // gives 8 for a free side and 5 for a connected one.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int available = textWidth - leftIndent - rightIndent;

    // A button too narrow for its indents shows no text at all. Otherwise the text may use up to
    // two lines.
    if (available > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, available, height - 2 * yIndent,
                          juce::Justification::centred, 2);
}

// The caller owns the result and must expect null, both for text that is not well-formed XML and
// for XML whose root is not an SVG element.
std::unique_ptr<juce::Drawable> BaseLookAndFeel::createDrawableFromSvgText (std::string_view svgText)
{
    // Every byte is one Latin-1 character: the resources are 8-bit text, not UTF-8.
    std::vector<juce::juce_wchar> characters;
    characters.reserve (svgText.size() + 1);
    // The step through unsigned char matters where char is signed: byte 0xE9 must become character
    // 233, not a negative number turned into a huge code.
    for (const char c : svgText)
        characters.push_back ((juce::juce_wchar) (unsigned char) c);
    // The UTF-32 pointer carries no length, so the string ends at the first zero. Without this one
    // the read would run past the vector.
    characters.push_back (0);

    const juce::String text (juce::CharPointer_UTF32 (characters.data()));
    auto xml = juce::XmlDocument::parse (text);
    if (xml == nullptr)
        return nullptr;
    return juce::Drawable::createFromSVG (*xml);
}
} // namespace cmn
