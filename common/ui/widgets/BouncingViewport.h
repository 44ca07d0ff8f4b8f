#pragma once

#include "common/ui/widgets/BouncingViewportAttachment.h"

namespace juce
{
/** A viewport whose content bounces at its top and bottom ends when the player keeps scrolling
    with the wheel or a trackpad. Dragging inside it never scrolls it (its content may drag
    things of its own). Message thread only. */
class BouncingViewport : public Viewport
{
public:
    BouncingViewport();
    ~BouncingViewport() override;

    BouncingViewportAttachment& getAttachment() noexcept { return attachment; }

private:
    BouncingViewportAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (BouncingViewport)
};
} // namespace juce
