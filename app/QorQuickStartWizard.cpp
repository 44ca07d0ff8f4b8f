/*
 * Shows the picture wizard in a call-out and tracks the one shown last. A new wizard is first
 * checked for room and pictures; only then is the previous one silenced and closed and the new one
 * recorded in a weak reference. The completion callback sits in a function object shared by the
 * wizard and the lambda given to its base class, so it can still be emptied after construction.
 */
#include "app/QorQuickStartWizard.h"

#include "app/QorQuickStartPage.h"
#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/ResourceImage.h"

namespace qor
{
namespace
{
// The reference turns null when the wizard is deleted, so no code has to clear it on closing.
juce::WeakReference<QorQuickStartWizard>& quickStartOpenWizard()
{
    static juce::WeakReference<QorQuickStartWizard> open;
    return open;
}
} // namespace

// Returned by reference: assigning to it changes where later createPages calls get their pictures.
std::function<juce::Image (int)>& QorQuickStartWizard::pictureSource()
{
    static std::function<juce::Image (int)> source = [] (int index)
    { return cmn::loadResourceImage (firstPictureResource + index); };
    return source;
}

QorQuickStartWizard* QorQuickStartWizard::getOpenWizard()
{
    return quickStartOpenWizard().get();
}

juce::String QorQuickStartWizard::titleFor (int mode, const juce::String& applicationName, const juce::String& productName)
{
    // The placeholder is replaced after translation, so the lookup text stays the same whatever
    // the product is called.
    if (mode == onlineGuideMode)
        return juce::translate (juce::String ("How to use ") + "\"" + "_APP_ Preset Sharing Service" + "\"")
            .replace ("_APP_", productName);
    return juce::translate ("How to use _APP_").replace ("_APP_", applicationName);
}

QorQuickStartWizard::QorQuickStartWizard (int modeToUse, std::function<void()> onFinished)
    : QorQuickStartWizard (std::make_shared<std::function<void()>> (std::move (onFinished)), modeToUse)
{
}

// The base class is initialised first, so the lambda copies the pointer before it is moved into
// the member. The lambda looks at the function only when it runs, which is why emptying it through
// the member takes effect.
QorQuickStartWizard::QorQuickStartWizard (std::shared_ptr<std::function<void()>> f, int modeToUse)
    : cmn::QuickStartWizard ([f] {
          if (*f)
              (*f)();
      }),
      mode (modeToUse),
      finished (std::move (f))
{
}

QorQuickStartWizard::~QorQuickStartWizard() = default;

void QorQuickStartWizard::createPages()
{
    auto& source = pictureSource();
    // A picture that fails to load is skipped but keeps its number: without the third, the pages
    // are named 1, 2, 4 and so on.
    for (int index = 0; index < numPictures; ++index)
    {
        auto picture = source ? source (index) : juce::Image();
        if (picture.isValid())
            getSlidingPanel().addPage (juce::String (index + 1), new QorQuickStartPage (picture));
    }
}

void QorQuickStartWizard::dontShowAgainChanged (bool dontShow)
{
    // A mode other than these two has no key, and its choice is not stored.
    const char* key = mode == quickStartMode ? "qor.dont.show.quick-start"
                      : mode == onlineGuideMode ? "qor.dont.show.online-guide"
                                                : nullptr;
    auto* app = cmn::AppBase::getInstance();
    auto* settings = app != nullptr ? app->getSettings() : nullptr;
    if (key == nullptr || settings == nullptr)
        return;
    settings->setValue (key, dontShow);
    settings->saveIfNeeded();
}

QorQuickStartWizard* QorQuickStartWizard::show (int mode, juce::Component* parent, std::function<void()> onFinished)
{
    auto* app = cmn::AppBase::getInstance();
    const auto title = titleFor (mode, app != nullptr ? app->getApplicationName() : juce::String(),
                                 app != nullptr ? app->getProductName() : juce::String());

    // Refused wizards are deleted here, which posts their completion callback.
    auto wizard = std::make_unique<QorQuickStartWizard> (mode, std::move (onFinished));
    if (parent != nullptr && (parent->getWidth() < wizard->getWidth() || parent->getHeight() < wizard->getHeight()))
        return nullptr;
    // Pages are made only while the panel has none, so they are not added twice.
    if (wizard->getSlidingPanel().getNumPages() == 0)
        wizard->createPages();
    if (wizard->getSlidingPanel().getNumPages() == 0)
        return nullptr;

    // Reached only once the new wizard is sure to be shown, so a refused one leaves the older
    // open. The callback is emptied before closing, since closing could otherwise run it.
    if (auto* previous = getOpenWizard())
    {
        *previous->finished = nullptr;
        cmn::closeEnclosingDialog (previous, 0);
    }

    auto* shown = wizard.release();
    auto* callOut = new cmn::CallOutDialog::Callback (juce::translate ("Quick Start") + ": " + title, shown, {}, parent);
    if (auto* cross = callOut->getDialog().getDismissButton())
        QorTestEvents::followQuickStart (callOut->getDialog(), *cross);
    // Recorded last, because getOpenWizard has to return the older wizard up to this point.
    quickStartOpenWizard() = shown;
    return shown;
}
} // namespace qor
