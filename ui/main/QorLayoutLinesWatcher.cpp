#include "ui/main/QorLayoutLinesWatcher.h"

#include "common/app/QorTestEvents.h"
#include "common/ui/panels/BaseDockingPanel.h"
#include "ui/main/QorEditorManager.h"

namespace qor
{
QorLayoutLinesWatcher::QorLayoutLinesWatcher (juce::Component& watched, std::function<juce::StringArray()> lines)
    : juce::ComponentMovementWatcher (&watched), makeLines (std::move (lines))
{
    // Parts also move inside the watched component without it moving (a dragged chain item
    // changes places, its neighbours slide aside): the batch is looked at again now and then.
    startTimer (settleCheckMs);
}

void QorLayoutLinesWatcher::update()
{
    if (! makeLines)
        return;
    // While something slides the timer looks again soon; the batch is written once it rests.
    if (layoutSlides())
    {
        startTimer (slideCheckMs);
        return;
    }
    startTimer (settleCheckMs);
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
    if (partsAnimate (*watched))
        return true;
    if (auto* panel = watched->findParentComponentOfClass<cmn::BaseDockingPanel>(); panel != nullptr && panel->isAnimating())
        return true;
    auto* editor = dynamic_cast<QorEditorManager*> (watched);
    if (editor == nullptr)
        editor = watched->findParentComponentOfClass<QorEditorManager>();
    return editor != nullptr && editor->getAnimator().isAnimating();
}

bool QorLayoutLinesWatcher::partsAnimate (juce::Component& parent)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    if (! animator.isAnimating())
        return false;
    for (auto* child : parent.getChildren())
        if (animator.isAnimating (child) || partsAnimate (*child))
            return true;
    return false;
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
