/*
 * Paints the background of the forum views and, while no manager is available, a message over it.
 * paint takes the palette's colour, or dark grey without a palette, and passes it to
 * paintBackground, which fills the area before checking the manager. The check is made at each
 * paint, so a manager that goes away shows at the next one.
 */
#include "online/ui/BaseForumViewer.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
BaseForumViewer::BaseForumViewer (juce::WeakReference<ForumManager> manager)
    : forumManager (std::move (manager)), hasForumManager (forumManager != nullptr)
{
    setOpaque (true);
}

juce::String BaseForumViewer::getServerMessage()
{
    return TRANS ("Your internet connection seems to be OK, but our webserver didn't respond... This is most likely a "
                  "temporary problem, so try again in a few minutes, but if it persists, please contact us for support!");
}

void BaseForumViewer::paint (juce::Graphics& g)
{
    const auto* palette = paletteFor (*this);
    paintBackground (g, palette != nullptr ? palette->panelColour : juce::Colours::darkgrey, getLocalBounds());
}

void BaseForumViewer::paintBackground (juce::Graphics& g, juce::Colour colour, juce::Rectangle<int> area)
{
    g.setColour (colour);
    g.fillRect (area);
    if (isForumManagerAvailable())
        return;

    const auto* palette = paletteFor (*this);
    auto font = palette != nullptr ? palette->baseFont : juce::Font (15.0f);
    font.setHeight (font.getHeight() * 1.5f);
    g.setFont (font);
    g.setColour (palette != nullptr ? palette->textColour : juce::Colours::white);
    // Keeps a sixth free on both sides: a width of 600 gives 100 here and 400 for the text.
    const int side = area.getWidth() / 6;
    g.drawFittedText (getServerMessage(),
                      { area.getX() + side, area.getY(), juce::jmax (0, area.getWidth() - 2 * side), juce::jmax (0, area.getHeight()) },
                      juce::Justification::centred, 10, 1.0f);
}
} // namespace cmn
