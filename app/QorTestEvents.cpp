/*
 * Writes lines to standard error so that a test can follow the running application. Alerts,
 * transport notifications, paints and the editor's level controls all end in report, which does
 * nothing unless the environment variable is set. Alerts come through a presenter that reports and
 * then defers to its base class, transport events through a listener, and control positions
 * through a call posted to the message loop.
 */
#include "app/QorTestEvents.h"

#include "transport/QorTransport.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEditorToolbar.h"

#include <cstdio>

namespace qor
{
namespace
{
class ReportingAlertPresenter final : public cmn::AlertWindowPresenter
{
public:
    // Reported first, so the line is out before the base class shows the alert.
    void present (const Alert& alert, juce::ModalComponentManager::Callback* callback) override
    {
        reportAlert (alert);
        cmn::AlertWindowPresenter::present (alert, callback);
    }

    int ask (const Alert& alert) override
    {
        reportAlert (alert);
        return cmn::AlertWindowPresenter::ask (alert);
    }

private:
    static void reportAlert (const Alert& alert)
    {
        // One line: the message's lines joined by " | ", blank ones left out.
        auto lines = juce::StringArray::fromLines (alert.message);
        // "Cannot save", a blank line and "Disk full" give "alert Cannot save | Disk full".
        lines.removeEmptyStrings();
        QorTestEvents::report ("alert " + lines.joinIntoString (" | "));
    }
};

class TransportReporter final : public QorTransport::Listener
{
public:
    void masterLevelChanged (float dB) override { QorTestEvents::report ("master level " + juce::String (juce::roundToInt (dB))); }
    void recordingStarted() override { QorTestEvents::report ("recording started"); }
    void recordingStopped() override { QorTestEvents::report ("recording stopped"); }
};

/** The visible slider among the component's descendants, or null. */
juce::Slider* findVisibleSlider (juce::Component& parent)
{
    // Searches depth first in child order. Only the slider's own visibility is tested, so a slider
    // inside a hidden parent can be returned; the caller checks isShowing for that.
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isVisible())
            return slider;
        if (auto* found = findVisibleSlider (*child))
            return found;
    }
    return nullptr;
}

/** "x y w h" of a rectangle. */
juce::String rectangleText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
           + juce::String (r.getHeight());
}
} // namespace

void QorTestEvents::reportEditorControls (juce::Component& editorPage)
{
    if (! isEnabled())
        return;
    // The page may be deleted before the posted call runs. The pointer is then null, and each step
    // below passes the null on until the call returns.
    juce::Component::SafePointer<juce::Component> page (&editorPage);
    juce::MessageManager::callAsync ([page] {
        auto* editor = dynamic_cast<QorEditorManager*> (page.getComponent());
        auto* toolbar = editor != nullptr ? editor->getToolbar() : nullptr;
        auto* meter = toolbar != nullptr ? toolbar->getMeter() : nullptr;
        auto* slider = meter != nullptr ? findVisibleSlider (*meter) : nullptr;
        if (slider == nullptr || ! slider->isShowing())
            return;
        report ("control master-level " + rectangleText (slider->getScreenBounds()));
        report ("control master-meter " + rectangleText (meter->getScreenBounds()));
    });
}

void QorTestEvents::reportPaint (juce::Component& window, juce::Rectangle<int> area)
{
    // Needs no check of its own, since report tests whether events are on.
    report ("paint " + rectangleText (window.localAreaToGlobal (area)));
}

void QorTestEvents::followTransport (QorTransport& transport)
{
    // Lives to the end of the process: the transport never outlives it.
    static TransportReporter reporter;
    if (isEnabled())
        transport.addListener (&reporter);
}

std::unique_ptr<cmn::AlertPresenter> QorTestEvents::createReportingAlertPresenter()
{
    return std::make_unique<ReportingAlertPresenter>();
}

bool QorTestEvents::isEnabled()
{
    // Read once, at the first call: later changes of the variable have no effect, and an empty
    // value counts as off.
    static const bool enabled = juce::SystemStats::getEnvironmentVariable ("QOR_TEST_EVENTS", {}).isNotEmpty();
    return enabled;
}

void QorTestEvents::report (const juce::String& line)
{
    if (! isEnabled())
        return;
    std::fprintf (stderr, "%s\n", line.toRawUTF8());
    // Pushes the line out at once, so a test waiting for it is not held up by buffering.
    std::fflush (stderr);
}
} // namespace qor
