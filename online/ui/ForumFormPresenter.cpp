#include "online/ui/ForumFormPresenter.h"

#include "common/app/AppBase.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "online/ui/ReportPostForm.h"
#include "online/ui/SocialShareForm.h"

#include <map>

namespace cmn
{
namespace
{
/** The showing form of each manager (message thread only). */
std::map<const ForumManager*, juce::WeakReference<BaseForumForm>>& forumCurrentForms()
{
    static std::map<const ForumManager*, juce::WeakReference<BaseForumForm>> forms;
    return forms;
}

/** The window of one request, with a Cancel button. The request's own exit flag is what stops
    it: Cancel, and a quit request, ask the window's thread to exit, and that request is handed on
    to the transaction, whose request polls it. */
class ForumProgressWindow final : public juce::ThreadWithProgressWindow, private juce::Thread::Listener
{
public:
    explicit ForumProgressWindow (ForumManager::WebTransaction& transactionToRun)
        : juce::ThreadWithProgressWindow (transactionToRun.getTitle(), true, true, cancellingTimeoutMs, TRANS ("Cancel")),
          transaction (transactionToRun)
    {
        // The bar only shows that the request runs: set here, before the thread starts, so the
        // worker never writes what the bar's timer reads.
        setProgress (-1.0);
        addListener (this);
        // The window shows that a request runs and offers Cancel to the pointer: the keyboard stays
        // with the window the player works in (a window taking it would hand it back too late
        // for the keys that follow the request).
        if (auto* alert = getAlertWindow())
        {
            alert->setWantsKeyboardFocus (false);
            for (auto* child : alert->getChildren())
                child->setWantsKeyboardFocus (false);
        }
    }

    ~ForumProgressWindow() override { removeListener (this); }

    /** Shows the window while the request runs, dispatching messages meanwhile, and returns when
        it has ended. A quit request (after which the message loop dispatches nothing more, so
        the window's own timer would never close it) cancels the request and closes the window. */
    void runModally()
    {
        launchThread();
        auto& messages = *juce::MessageManager::getInstance();
        while (! completed)
        {
            if (messages.hasStopMessageBeenSent())
            {
                signalThreadShouldExit();
                waitForThreadToExit (cancellingTimeoutMs);
                transaction.userPressedCancel = true;
                if (auto* alert = getAlertWindow())
                {
                    alert->exitModalState (0);
                    alert->setVisible (false);
                }
                return;
            }
            messages.runDispatchLoopUntil (dispatchSliceMs);
        }
    }

    void run() override { transaction.run(); }

    void threadComplete (bool userPressedCancel) override
    {
        transaction.userPressedCancel = userPressedCancel;
        completed = true;
    }

private:
    static constexpr int cancellingTimeoutMs = 10000;
    static constexpr int dispatchSliceMs = 5;

    void exitSignalSent() override { transaction.signalThreadShouldExit(); }

    ForumManager::WebTransaction& transaction;
    bool completed = false; // message thread
};
} // namespace

void ForumFormPresenter::install()
{
    ForumManager::setTransactionPresenter ([] (ForumManager::WebTransaction& transaction) { runWithProgressWindow (transaction); });

    ForumManager::FormPresenter presenter;
    presenter.showReportForm = [] (ForumManager& manager, int postId, const juce::String& title) {
        showForm (manager, title, std::make_unique<ReportPostForm> (&manager, postId));
        return juce::Result::ok();
    };
    presenter.showShareForm = [] (ForumManager& manager, const juce::String& title, const juce::String& shareText,
                                  const juce::String& url) {
        showForm (manager, title, std::make_unique<SocialShareForm> (&manager, shareText, url));
        return juce::Result::ok();
    };
    presenter.closeForm = [] (ForumManager& manager) {
        if (auto* form = getCurrentForm (manager))
            form->closeForm (0);
    };
    ForumManager::setFormPresenter (std::move (presenter));
}

void ForumFormPresenter::runWithProgressWindow (ForumManager::WebTransaction& transaction)
{
    // The window's thread runs the request; the transaction's own exit flag still cancels it.
    ForumProgressWindow window (transaction);
    window.runModally();
}

void ForumFormPresenter::showForm (ForumManager& manager, const juce::String& title, std::unique_ptr<BaseForumForm> form)
{
    if (auto* current = getCurrentForm (manager))
        current->closeForm (0);

    if (const auto error = form->createForm(); error.isNotEmpty())
    {
        if (auto* app = AppBase::getInstance())
            app->showErrorMessage (juce::Result::fail (error));
        return;
    }
    forumCurrentForms()[&manager] = form.get();
    new CallOutDialog::Callback (title, form.release(), {}, nullptr);
}

BaseForumForm* ForumFormPresenter::getCurrentForm (const ForumManager& manager)
{
    auto& forms = forumCurrentForms();
    const auto it = forms.find (&manager);
    if (it == forms.end())
        return nullptr;
    if (it->second == nullptr)
    {
        forms.erase (it);
        return nullptr;
    }
    return it->second.get();
}
} // namespace cmn
