/*
 * Holds one extra picture holder per resource number, so that shared decoded pictures outlive the
 * panels that showed them. keepPicturesOf() walks a panel and passes its pictures to keep(), which
 * moves a known one to the front or adds a new one and lets trim() drop from the back. List order
 * is therefore age order, and held must equal the sum of the listed bytes, so each insertion or
 * removal has to adjust both.
 */
#include "ui/params/QorPanelPictureCache.h"

#include "common/ui/lookandfeel/ResourceImage.h"
#include "ui/params/QorEffectEditor.h"

#include <algorithm>
#include <functional>

namespace qor
{
namespace
{
/** The application's cache, deleted with JUCE's other shutdown objects, while the picture
    holders' shared cache and the graphics they draw with still exist. */
struct ApplicationPictureCache final : QorPanelPictureCache,
                                       private juce::DeletedAtShutdown
{
};

QorPanelPictureCache* applicationCache = nullptr;
} // namespace

QorPanelPictureCache::QorPanelPictureCache (juce::int64 limitBytes) : limit (juce::jmax ((juce::int64) 0, limitBytes)) {}

QorPanelPictureCache::~QorPanelPictureCache()
{
    // Only the application's cache resets the pointer; a separately made cache leaves it alone.
    // Without the reset, getInstance() would return a deleted object.
    if (applicationCache == this)
        applicationCache = nullptr;
}

QorPanelPictureCache& QorPanelPictureCache::getInstance()
{
    if (applicationCache == nullptr)
        applicationCache = new ApplicationPictureCache();
    return *applicationCache;
}

juce::int64 QorPanelPictureCache::decodedBytesOf (const cmn::ResourceImage& picture)
{
    if (! picture.hasImage())
        return 0;
    const auto& image = picture.getImage();
    const int bytesPerPixel = image.getFormat() == juce::Image::RGB ? 3 : image.getFormat() == juce::Image::SingleChannel ? 1 : 4;
    // The width is widened first, so the product is computed in 64 bits. A 1000 by 500 ARGB
    // picture counts as 2,000,000 bytes; row padding is not included.
    return (juce::int64) image.getWidth() * image.getHeight() * bytesPerPixel;
}

void QorPanelPictureCache::keep (const cmn::ResourceImage& picture)
{
    if (! picture.hasImage())
        return;
    const auto index = picture.getIndex();
    const auto found = std::find_if (pictures.begin(), pictures.end(), [index] (const Kept& k) { return k.index == index; });
    if (found != pictures.end())
    {
        // splice() relinks the existing node, so its holder stays alive and held needs no change.
        pictures.splice (pictures.begin(), pictures, found);
        return;
    }
    // A holder made while another one lives shares its decoded picture: nothing is decoded here.
    auto holder = std::make_unique<cmn::ResourceImage> ((int) index);
    if (! holder->hasImage())
        return;
    const auto bytes = decodedBytesOf (*holder);
    pictures.push_front ({ index, std::move (holder), bytes });
    held += bytes;
    // A picture larger than the whole limit pushes out all the others and then goes itself, since
    // trim() stops only once the total fits or the list is empty.
    trim();
}

void QorPanelPictureCache::keepPicturesOf (const QorEffectEditor& panel)
{
    const auto keepStrip = [this] (const QorControlImageStrip* strip) {
        if (strip != nullptr)
            if (const auto* picture = strip->getResourceImage())
                keep (*picture);
    };
    // The strips first and the background last, so that the background, the largest picture, is
    // the last one a trim drops.
    std::function<void (const juce::Component&)> visit = [&] (const juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (const auto* button = dynamic_cast<const QorEffectEditor::ImageStripeButton*> (child))
                keepStrip (button->getStrip());
            else if (const auto* editor = dynamic_cast<const QorParamEditorBase*> (child))
                keepStrip (editor->getImageStrip());
            // Descends through buttons and editors as well, so controls nested at any depth are
            // reached.
            visit (*child);
        }
    };
    visit (panel);
    if (const auto* background = panel.getBackground())
        keep (*background);
}

void QorPanelPictureCache::clear()
{
    pictures.clear();
    held = 0;
}

void QorPanelPictureCache::setLimitBytes (juce::int64 limitBytes)
{
    limit = juce::jmax ((juce::int64) 0, limitBytes);
    trim();
}

bool QorPanelPictureCache::holds (juce::int64 resourceIndex) const
{
    return std::any_of (pictures.begin(), pictures.end(), [resourceIndex] (const Kept& k) { return k.index == resourceIndex; });
}

void QorPanelPictureCache::trim()
{
    while (held > limit && ! pictures.empty())
    {
        held -= pictures.back().bytes;
        pictures.pop_back();
    }
}
} // namespace qor
