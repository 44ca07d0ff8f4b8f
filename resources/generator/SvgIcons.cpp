// Our SVG icons: hand-written files in resources/src/icons/, stored as they are. The build checks
// each one, so that a broken source stops the build with its number instead of shipping an icon
// that draws nothing.
#include "resources/generator/ArtSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::resgen
{
namespace
{
// args[0]: the icon's file, relative to resources/.
juce::MemoryBlock svgIcon (const Request& r)
{
    if (r.args.isEmpty())
        art::fail (r, "the manifest row names no icon file");
    const auto file = r.sourceDir.getChildFile (r.args[0]);

    // Drawn as a button draws it (recoloured), the icon must show something.
    const auto drawable = art::icon (r, file, juce::Colours::white);
    juce::Image image (juce::Image::SingleChannel, 24, 24, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    bool visible = false;
    for (int y = 0; y < image.getHeight() && ! visible; ++y)
        for (int x = 0; x < image.getWidth() && ! visible; ++x)
            visible = image.getPixelAt (x, y).getAlpha() > 0;
    if (! visible)
        art::fail (r, file.getFileName() + " draws nothing");

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

const Registration svgIconReg ("svgIcon", svgIcon);
} // namespace
} // namespace qor::resgen
