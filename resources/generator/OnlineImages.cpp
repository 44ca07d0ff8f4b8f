// The online browser's pictures: the default forum avatar and the share form's service tiles.
// The tiles are ours: a rounded square in a colour of our own palette with the service's
// initials, so that no service's logo or colours are reproduced; the button's tooltip names it.
#include "resources/generator/ArtSupport.h"

#include <array>

namespace qor::resgen
{
namespace
{
using namespace art;

constexpr int onlineImageSide = 96;

// The services in the case-insensitive alphabetical order of their names: tile i + 1 is entry i.
struct ShareService
{
    const char* name;
    const char* initials;
};

constexpr std::array<ShareService, 30> shareServices { {
    { "AddThis", "AT" },       { "Blogger", "Bl" },         { "Buffer", "Bf" },     { "Diaspora", "Di" },
    { "Digg", "Dg" },          { "Douban", "Db" },          { "EverNote", "EN" },   { "Facebook", "Fb" },
    { "Flattr", "Fl" },        { "FlipBoard", "FB" },       { "GetPocket", "GP" },  { "GMail", "GM" },
    { "GoogleBookmarks", "GB" }, { "HackerNews", "HN" },    { "InstaPaper", "IP" }, { "LinkedIn", "LI" },
    { "LiveJournal", "LJ" },   { "OKru", "OK" },            { "Pinterest", "Pi" },  { "QZone", "QZ" },
    { "Reddit", "Rd" },        { "Skype", "Sk" },           { "SurfingBird", "SB" }, { "Telegram", "Tg" },
    { "Tumblr", "Tu" },        { "Twitter", "Tw" },         { "VK", "VK" },         { "Weibo", "Wb" },
    { "XING", "Xi" },          { "Yahoo", "Yh" },
} };

// Muted tones that sit beside the product's accent on its dark panels and carry white text.
constexpr std::array<juce::uint32, 8> tilePalette {
    palette::accent, 0xff2f8f83, 0xff4a6fa5, 0xff8a4f7d, 0xff6f8a3a, 0xffb5533c, 0xff5d6b7a, 0xffa8832a,
};

// The online pictures are laid out at one size; a row asking for another fails.
juce::Image onlineCanvas (const Request& r)
{
    auto image = canvas (r);
    if (image.getWidth() != onlineImageSide || image.getHeight() != onlineImageSide)
        fail (r, "the online pictures are " + juce::String (onlineImageSide) + " x " + juce::String (onlineImageSide));
    // A JPEG has no transparency: what lies outside the picture takes the panel it sits on.
    if (r.kind == "jpeg")
        image.clear (image.getBounds(), juce::Colour (palette::panel));
    return image;
}

juce::MemoryBlock shareTile (const Request& r)
{
    if (r.number < 1 || r.number > (int) shareServices.size())
        fail (r, "no share service has this tile");
    const auto& service = shareServices[(size_t) r.number - 1];
    // The share form finds a service's tile by the name's place in this order.
    if (r.number > 1 && juce::String (shareServices[(size_t) r.number - 2].name).compareIgnoreCase (service.name) >= 0)
        fail (r, juce::String ("the share services are out of alphabetical order at ") + service.name);

    auto image = onlineCanvas (r);
    {
        juce::Graphics g (image);
        const float s = (float) image.getWidth();
        const auto tile = juce::Rectangle<float> (s, s).reduced (s * 0.04f);
        const float corner = s * 0.2f;
        const auto colour = juce::Colour (tilePalette[(size_t) (r.number - 1) % tilePalette.size()]);
        g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.15f), tile.getY(), colour.darker (0.25f), tile.getBottom()));
        g.fillRoundedRectangle (tile, corner);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (tile.reduced (s * 0.01f), corner, s * 0.015f);

        g.setColour (juce::Colours::white);
        g.setFont (pinnedFont (s * 0.42f, true));
        g.drawText (service.initials, tile, juce::Justification::centred, false);
    }
    return encode (r, image);
}

// A neutral head-and-shoulders figure on a raised panel disc, for users without a picture.
juce::MemoryBlock forumAvatar (const Request& r)
{
    auto image = onlineCanvas (r);
    {
        juce::Graphics g (image);
        const float s = (float) image.getWidth();
        const auto disc = juce::Rectangle<float> (s, s).reduced (s * 0.02f);
        g.setColour (juce::Colour (palette::buttonOver));
        g.fillEllipse (disc);

        juce::Path figure;
        figure.addEllipse (juce::Rectangle<float> (s * 0.36f, s * 0.36f).withCentre ({ s * 0.5f, s * 0.38f }));
        figure.addEllipse (juce::Rectangle<float> (s * 0.7f, s * 0.5f).withCentre ({ s * 0.5f, s * 0.88f }));
        juce::Path clip;
        clip.addEllipse (disc);
        g.reduceClipRegion (clip);
        g.setColour (juce::Colour (palette::text).withAlpha (0.75f));
        g.fillPath (figure);
    }
    return encode (r, image);
}

const Registration shareTileReg ("shareTile", shareTile);
const Registration forumAvatarReg ("forumAvatar", forumAvatar);
} // namespace
} // namespace qor::resgen
