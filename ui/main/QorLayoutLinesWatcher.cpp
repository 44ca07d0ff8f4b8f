#include "ui/main/QorLayoutLinesWatcher.h"

#include "common/app/QorTestEvents.h"

namespace qor
{
QorLayoutLinesWatcher::QorLayoutLinesWatcher (juce::Component& watched, std::function<juce::StringArray()> lines)
    : juce::ComponentMovementWatcher (&watched), makeLines (std::move (lines))
{
}

void QorLayoutLinesWatcher::update()
{
    if (! makeLines)
        return;
    auto batch = makeLines();
    if (batch == lastBatch)
        return;
    lastBatch = batch;
    for (const auto& line : batch)
        QorTestEvents::report (line);
}

void QorLayoutLinesWatcher::componentMovedOrResized (bool, bool)
{
    update();
}

void QorLayoutLinesWatcher::componentPeerChanged()
{
    update();
}

void QorLayoutLinesWatcher::componentVisibilityChanged()
{
    update();
}
} // namespace qor
