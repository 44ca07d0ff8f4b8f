#pragma once

#include "common/app/LobbyPageBase.h"
#include "common/ui/widgets/AppLabel.h"
#include "ui/lobby/QorHelpLinks.h"

namespace cmn
{
class VendorSiteFinder;
}

namespace qor
{
/**
    The lobby's "Help" page, an about page: the logo, the application's name, its one-line
    description, the version, the rights line, four links (check for updates, the quick start
    manual, the community forum, a feedback mail) and the trademark notice at the bottom.

    The manual's address lies on the vendor's web site as far as it is known without waiting for
    the start-up probe, so the page opens at once while the probe still runs. The translated
    heading and text of the notice are made once per run, on the first paint. Message thread
    only.
*/
class QorLobbyPageHelp : public cmn::LobbyPageBase,
                         public juce::Button::Listener
{
public:
    static constexpr int logoResource = 1539;
    /** The top block (logo, name and version) is at most this high. */
    static constexpr int topBlockHeight = 80;

    QorLobbyPageHelp (cmn::LobbyViewBase* owningView, int id, const cmn::VendorSiteFinder& vendorSite);
    /** The same on the process's vendor site. */
    QorLobbyPageHelp (cmn::LobbyViewBase* owningView, int id);
    ~QorLobbyPageHelp() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button*) override {}

    /** The rights line: the version record's copyright text and our brand sentence. */
    static juce::String getRightsText();
    /** How many lines the notice takes: three when its one-line width is more than 1.8 times its
        box's width, otherwise two. */
    static int noticeLinesFor (float oneLineWidth, int boxWidth);
    /** The same for the notice's text in its font and the box laid out now. */
    int getNoticeLines() const;

    juce::Rectangle<int> getLogoBox() const noexcept { return logoBox; }
    juce::Rectangle<int> getTitleBox() const noexcept { return titleBox; }
    juce::Rectangle<int> getDescriptionBox() const noexcept { return descriptionBox; }
    juce::Rectangle<int> getRightsBox() const noexcept { return rightsBox; }
    juce::Rectangle<int> getLegalBox() const noexcept { return legalBox; }
    const juce::Image& getLogo() const noexcept { return logo; }
    cmn::AppLabel& getVersionLabel() noexcept { return versionLabel; }
    QorCheckForUpdatesButton& getCheckUpdatesLink() noexcept { return checkUpdatesLink; }
    QorShowQuickStartButton& getQuickStartLink() noexcept { return quickStartLink; }
    QorShowForumButton& getForumLink() noexcept { return forumLink; }
    QorFeedbackButton& getFeedbackLink() noexcept { return feedbackLink; }

private:
    juce::Rectangle<int> logoBox, titleBox, descriptionBox, rightsBox, legalBox;
    juce::Image logo;
    cmn::AppLabel versionLabel;
    QorCheckForUpdatesButton checkUpdatesLink;
    QorShowQuickStartButton quickStartLink;
    QorShowForumButton forumLink;
    QorFeedbackButton feedbackLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLobbyPageHelp)
};
} // namespace qor
