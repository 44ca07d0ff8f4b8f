#pragma once

#include "common/ui/widgets/SvgDrawableButton.h"
#include "online/forum/ForumManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace qor
{
class QorDeviceManager;

/** The column at the right of the online preset browser: the signed-in forum user (picture and
    name, both leading to the user's profile page) and the buttons that act on the preset of the
    selected table row: like, unlike (in the like button's place while the post is liked), its
    page for comments, its related video, report, share, and "Log Out".

    It follows the forum manager's sign-in: a login that completes while it shows (the first one
    is made by the browser's first page load) brings the user's picture and name. With the test
    events on, it reports the user it shows ("online user <name>|none avatar forum|default").

    It follows the selection of the online preset table it listens to, and sends a change message
    when a like or unlike changed the selected post, so that the table's counts are drawn again.
    A like or unlike changes the post only when the forum accepted it; a refusal is shown.

    Addresses from the forum (profile, the post's page, its video) open in the web browser only
    when they are http or https addresses with a host, and never through a shell. [message] */
class QorOnlineTools : public juce::Component,
                       public juce::ChangeListener,
                       public juce::ChangeBroadcaster,
                       public juce::Button::Listener,
                       private cmn::ForumManager::Listener
{
public:
    /** The seven buttons in the order they are made. */
    enum class Tool
    {
        Like,
        Unlike,
        Comments,
        Video,
        Report,
        Share,
        LogOut
    };
    static constexpr int numTools = 7;

    static constexpr int defaultAvatarResource = 34;
    static constexpr int minimumAvatarSide = 96;
    static constexpr int maximumAvatarSide = 256;
    static constexpr float buttonImageMargin = 0.15f;
    static constexpr float buttonImageOpacity = 0.8f;

    /** The SVG resource and the tooltip of a tool's button. */
    static int getResource (Tool tool);
    static const char* getTooltipText (Tool tool);
    /** The name the tool's button is registered under for the test-event lines. */
    static juce::String getTestName (Tool tool);

    /** Reaches the forum through the device manager's forum manager; the device manager must
        outlive the tools. */
    explicit QorOnlineTools (QorDeviceManager& deviceManager);
    /** Uses the given forum manager (a test's own). */
    QorOnlineTools (QorDeviceManager& deviceManager, juce::WeakReference<cmn::ForumManager> forumManager);
    ~QorOnlineTools() override;

    /** Follows the table's selection; other broadcasters are ignored. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    /** Shows and enables the buttons for the selected post. */
    void updateButtons();
    /** True when the user is signed in and a post is selected; when not, disables every button
        but "Log Out", shows like and hides unlike. "Log Out" is enabled either way. */
    bool canActOnSelectedPost();

    /** Acts on this thread's first post from now on (empty: none), and updates the buttons. */
    void setSelectedThread (std::shared_ptr<cmn::ForumThread> thread);
    const std::shared_ptr<cmn::ForumThread>& getSelectedThread() const noexcept { return selectedThread; }

    void lookAndFeelChanged() override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Where the parts go in a column of the size, for the unit height u. */
    struct Layout
    {
        juce::Rectangle<int> title, avatar, userName;
        /** Like (and unlike), comments, video, report, share, "Log Out". */
        std::array<juce::Rectangle<int>, 6> grid;
    };
    static Layout computeLayout (int width, int height, int unitHeight);

    /** The picture the avatar button shows: white, min (256, max (96, side)) on each side, the
        picture drawn over it scaled to the whole image. */
    static juce::Image makeAvatarImage (const juce::Image& picture);

    // The parts, for the browser and for tests.
    QorDeviceManager& getDeviceManager() const noexcept { return *deviceManager; }
    cmn::SvgDrawableButton& getButton (Tool tool) const { return *buttons[(size_t) tool]; }
    juce::ImageButton& getAvatarButton() const { return *avatarButton; }
    juce::HyperlinkButton& getUserNameLink() const { return *userNameLink; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    /** The buttons in the order they are made, and in their grid places. */
    const std::vector<juce::Button*>& getAllButtons() const noexcept { return allButtons; }
    const std::vector<juce::Button*>& getGridButtons() const noexcept { return gridButtons; }

private:
    class ProfileLink;

    // The forum manager tells these on the login's thread (and on log-out's); the column is
    // brought up to date on the message thread.
    void forumUserLoggedIn (cmn::ForumManager&) override;
    void forumUserLoggedOut (cmn::ForumManager&) override;
    /** Shows the forum manager's user: picture (the default one without), name and profile. */
    void showSignedInUser();

    /** The first post of the selected thread; null when there is none. */
    std::shared_ptr<cmn::ForumPost> getSelectedPost() const;
    cmn::SvgDrawableButton* addToolButton (Tool tool);
    void logOut();
    void likeOrUnlike (bool like);
    void openProfile();
    static void openForumAddress (const juce::String& address);

    QorDeviceManager* deviceManager;
    juce::WeakReference<cmn::ForumManager> forumManager;
    juce::Rectangle<int> titleArea;
    std::unique_ptr<juce::ImageButton> avatarButton;
    std::unique_ptr<juce::HyperlinkButton> userNameLink;
    juce::String profileAddress;
    std::shared_ptr<cmn::ForumThread> selectedThread;
    std::array<std::unique_ptr<cmn::SvgDrawableButton>, numTools> buttons;
    std::vector<juce::Button*> allButtons;
    std::vector<juce::Button*> gridButtons;
    /** Set while a like or unlike request runs (messages keep flowing meanwhile). */
    bool requestRunning = false;
    /** Made on the message thread; the forum manager's calls copy it to post the update. */
    juce::Component::SafePointer<QorOnlineTools> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorOnlineTools)
};
} // namespace qor
