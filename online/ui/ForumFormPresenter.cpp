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

class ForumProgressWindow final : public juce::ThreadWithProgressWindow
{
public:
    explicit ForumProgressWindow (ForumManager::WebTransaction& transactionToRun)
        : juce::ThreadWithProgressWindow (transactionToRun.getTitle(), true, false, 10000), transaction (transactionToRun)
    {
    }

    void run() override
    {
        setProgress (-1.0);
        transaction.run();
    }

    void threadComplete (bool userPressedCancel) override { transaction.userPressedCancel = userPressedCancel; }

private:
    ForumManager::WebTransaction& transaction;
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
    window.runThread();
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
