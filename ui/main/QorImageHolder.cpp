/*
 * Keeps pictures that are loaded when first asked for and lets them all be dropped at shutdown,
 * either through the registry or through releaseSharedImages().
 */
#include "ui/main/QorImageHolder.h"

#include "common/ui/lookandfeel/ResourceImage.h"

#include <array>

namespace qor
{
namespace
{
QorImageHolder::Registry& registryFunction()
{
    static QorImageHolder::Registry registry;
    return registry;
}
} // namespace

const juce::Image& QorImageHolder::get (int resourceIndex)
{
    if (! image.isValid())
    {
        image = cmn::loadResourceImage (resourceIndex);
        if (image.isValid())
            registerRelease();
    }
    return image;
}

void QorImageHolder::set (const juce::Image& newImage)
{
    image = newImage;
    if (image.isValid())
        registerRelease();
}

void QorImageHolder::release()
{
    image = {};
    registered = false;
}

void QorImageHolder::registerRelease()
{
    // Without a registry the flag stays false, so a later load or set() can still register.
    if (registered || ! registryFunction())
        return;
    registered = true;
    // The callback captures this holder, which must still exist when the registry runs it.
    registryFunction() ([this] { release(); });
}

void QorImageHolder::setRegistry (Registry registry)
{
    registryFunction() = std::move (registry);
}

QorImageHolder& getSharedImageHolder (QorSharedImage slot)
{
    static std::array<QorImageHolder, (size_t) QorSharedImage::NumImages> holders;
    // An out-of-range slot, NumImages included, gives the last holder.
    return holders[juce::jlimit<size_t> (0, holders.size() - 1, (size_t) slot)];
}

void releaseSharedImages()
{
    for (int i = 0; i < (int) QorSharedImage::NumImages; ++i)
        getSharedImageHolder ((QorSharedImage) i).release();
}
} // namespace qor
