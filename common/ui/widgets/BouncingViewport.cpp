/*
 * Keeps the bounce attachment listening to the viewport and its nested children for the viewport's
 * lifetime.
 */
#include "common/ui/widgets/BouncingViewport.h"

namespace juce
{
BouncingViewport::BouncingViewport() : Viewport (String()), attachment (*this)
{
    setScrollOnDragMode (ScrollOnDragMode::never);
    addMouseListener (&attachment, true);
}

BouncingViewport::~BouncingViewport()
{
    removeMouseListener (&attachment);
}
} // namespace juce
