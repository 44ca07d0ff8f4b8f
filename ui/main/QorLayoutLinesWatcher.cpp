#include "ui/main/QorLayoutLinesWatcher.h"

#include "common/app/QorTestEvents.h"
#include "common/ui/panels/BaseDockingPanel.h"
#include "ui/main/QorEditorManager.h"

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
    if (layoutSlides())
    {
        if (! isTimerRunning())
            startTimer (slideCheckMs);
        return;
    }
    stopTimer();
    auto batch = makeLines();
    if (batch == lastBatch)
        return;
    lastBatch = batch;
    for (const auto& line : batch)
        QorTestEvents::report (line);
}

void QorLayoutLinesWatcher::timerCallback()
{
    update();
}

bool QorLayoutLinesWatcher::layoutSlides() const
{
    if (auto* shared = cmn::BaseDockingPanel::getSharedAnimator(); shared != nullptr && shared->isAnimating())
        return true;
    auto* watched = getComponent();
    if (watched == nullptr)
        return false;
    if (auto* panel = watched->findParentComponentOfClass<cmn::BaseDockingPanel>(); panel != nullptr && panel->isAnimating())
        return true;
    auto* editor = dynamic_cast<QorEditorManager*> (watched);
    if (editor == nullptr)
        editor = watched->findParentComponentOfClass<QorEditorManager>();
    return editor != nullptr && editor->getAnimator().isAnimating();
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
