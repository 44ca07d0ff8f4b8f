#pragma once

#include "common/ui/panels/QuickStartWizard.h"

#include <functional>
#include <memory>

namespace qor
{
/**
    The quick-start wizard of the main window: the eight pictures of the first steps, in a
    call-out. Form 0 is the quick start in front of the editor, form 1 the guide to the online
    preset sharing; the check box switches the form's automatic showing off. Only one wizard is
    open at a time: a newer one closes the older without running its completion callback.
    Message thread only.
*/
class QorQuickStartWizard : public cmn::QuickStartWizard
{
public:
    enum Mode
    {
        quickStartMode = 0,
        onlineGuideMode = 1
    };

    static constexpr int firstPictureResource = 1543;
    static constexpr int numPictures = 8;

    /** Builds the wizard and shows it in a call-out inside parent (on the desktop without one).
        When parent is smaller than the wizard, or no picture can be loaded, nothing is shown;
        onFinished (possibly empty) then still runs once, posted. Returns the wizard shown, or
        null. */
    static QorQuickStartWizard* show (int mode, juce::Component* parent, std::function<void()> onFinished);
    /** The wizard shown last while it is still open, else null. */
    static QorQuickStartWizard* getOpenWizard();
    /** The call-out title of a form for an application and product name. */
    static juce::String titleFor (int mode, const juce::String& applicationName, const juce::String& productName);

    QorQuickStartWizard (int mode, std::function<void()> onFinished);
    ~QorQuickStartWizard() override;

    void createPages() override;
    void dontShowAgainChanged (bool dontShow) override;

    int getMode() const noexcept { return mode; }

    /** Where the pictures come from (tests give pictures of their own); index is the page's
        position, 0 to 7. */
    static std::function<juce::Image (int index)>& pictureSource();

private:
    int mode = quickStartMode;
    // The completion callback, cleared when a newer wizard takes this one's place.
    std::shared_ptr<std::function<void()>> finished;

    QorQuickStartWizard (std::shared_ptr<std::function<void()>> finished, int mode);

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorQuickStartWizard)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorQuickStartWizard)
};
} // namespace qor
