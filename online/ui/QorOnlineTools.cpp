/*
 * Fills the column beside the preset table with the signed-in user's picture and name and with
 * buttons that act on the first post of the selected thread. A new selection, a login, a logout
 * and a finished like request lead to updateButtons, which sets the tool buttons from that post's
 * flags. Clicks on them go through buttonClicked, which tests the post again before acting. The
 * forum manager is held weakly and tested for null at each use. Its login and logout calls may
 * arrive on another thread, so they post their work to the message thread.
 */
#include "online/ui/QorOnlineTools.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/app/SystemOpener.h"
#include "common/app/TestControlNames.h"
#include "common/core/MathUtil.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/widgets/SendMouseExit.h"
#include "engine/QorCommandId.h"
#include "engine/QorForumManager.h"
#include "engine/device/QorDeviceManager.h"
#include "online/ui/QorOnlinePresetTable.h"
#include "ui/main/QorBaseEditor.h"

namespace qor
{
namespace
{
// The fixed data of one tool button. The tooltip stays untranslated here; addToolButton passes it
// through TRANS when it makes the button.
struct OnlineToolEntry
{
    int resource;
    const char* tooltip;
    const char* testName;
};

// In the order of QorOnlineTools::Tool.
constexpr OnlineToolEntry onlineToolEntries[QorOnlineTools::numTools] = {
    { 77, "Like this preset", "online-like" },
    { 75, "Unlike this preset", "online-unlike" },
    { 73, "View/post comment(s) about this preset", "online-comments" },
    { 83, "Show related video", "online-video" },
    { 80, "Report this preset", "online-report" },
    { 82, "Share online page of this preset via social networks", "online-share" },
    { 78, "Log Out", "online-logout" },
};

const char* const onlineProfileTooltip = "Your Profile Page";

juce::WeakReference<cmn::ForumManager> onlineToolsForumOf (QorDeviceManager& deviceManager)
{
    return deviceManager.getForumManager().get();
}

juce::Font onlineToolsFont()
{
    // The fallback font spares the callers a null test of their own when no application
    // look-and-feel is set.
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont;
    return juce::Font (15.0f);
}

/** Whether a post's address has a text as an address (the page a button would open). */
bool onlineToolsHasAddress (const juce::String& address)
{
    return address.isNotEmpty() && juce::URL (address).toString (true).isNotEmpty();
}
} // namespace

/** The user's name: opens the profile page through the tools' guard instead of its own launch,
    which would hand a server-given address to a shell. */
class QorOnlineTools::ProfileLink final : public juce::HyperlinkButton
{
public:
    explicit ProfileLink (QorOnlineTools& toolsToUse) : tools (toolsToUse) {}

    void clicked() override { tools.openProfile(); }

private:
    // The tools own this link, so the reference lasts as long as the link needs it.
    QorOnlineTools& tools;
};

//==============================================================================
int QorOnlineTools::getResource (Tool tool)
{
    // The enum value is the index, so moving a table entry without its enum value would give a
    // button another tool's picture, tooltip and test name.
    return onlineToolEntries[(size_t) tool].resource;
}

const char* QorOnlineTools::getTooltipText (Tool tool)
{
    return onlineToolEntries[(size_t) tool].tooltip;
}

juce::String QorOnlineTools::getTestName (Tool tool)
{
    return onlineToolEntries[(size_t) tool].testName;
}

QorOnlineTools::QorOnlineTools (QorDeviceManager& manager) : QorOnlineTools (manager, onlineToolsForumOf (manager))
{
}

QorOnlineTools::QorOnlineTools (QorDeviceManager& manager, juce::WeakReference<cmn::ForumManager> forum)
    : deviceManager (&manager), forumManager (std::move (forum))
{
    // An opaque component must cover its whole area itself; the fill at the start of paint does
    // that.
    setOpaque (true);

    avatarButton = std::make_unique<juce::ImageButton>();
    avatarButton->setTooltip (TRANS (onlineProfileTooltip));
    avatarButton->addListener (this);
    addAndMakeVisible (*avatarButton);

    userNameLink = std::make_unique<ProfileLink> (*this);
    userNameLink->setFont (onlineToolsFont(), false, juce::Justification::centred);
    addAndMakeVisible (*userNameLink);

    for (int i = 0; i < numTools; ++i)
    {
        const auto tool = static_cast<Tool> (i);
        auto* button = addToolButton (tool);
        // The six buttons other than Unlike fill the grid in enum order, so Like lands in place 0
        // and LogOut in place 5. Unlike is left out because resized lays it over Like.
        if (tool != Tool::Unlike)
            gridButtons.push_back (button);
    }

    showSignedInUser();
    if (auto* forumClient = forumManager.get())
        forumClient->addListener (this);
}

QorOnlineTools::~QorOnlineTools()
{
    // First of all: a call of the forum manager's that runs now finishes before this goes on.
    if (auto* forumClient = forumManager.get())
        forumClient->removeListener (this);
}

void QorOnlineTools::forumUserLoggedIn (cmn::ForumManager&)
{
    // Copies the ready-made safe pointer instead of making one from this on the caller's thread.
    // If the column is deleted before the message runs, getComponent gives null and nothing
    // happens.
    juce::MessageManager::callAsync ([tools = self] {
        if (auto* t = tools.getComponent())
        {
            t->showSignedInUser();
            t->updateButtons();
        }
    });
}

void QorOnlineTools::forumUserLoggedOut (cmn::ForumManager&)
{
    juce::MessageManager::callAsync ([tools = self] {
        if (auto* t = tools.getComponent())
            t->updateButtons();
    });
}

void QorOnlineTools::showSignedInUser()
{
    juce::Image picture;
    juce::String userName;
    if (auto* forumClient = forumManager.get())
    {
        picture = forumClient->getAvatar();
        userName = forumClient->getUserName();
        profileAddress = forumClient->getProfileUrl();
    }
    // Noted before the default picture replaces an invalid one, because the test event below
    // reports which of the two is shown.
    const bool forumPicture = picture.isValid();
    if (! forumPicture)
        picture = cmn::loadResourceImage (defaultAvatarResource);

    const auto avatar = makeAvatarImage (picture);
    // The first flag keeps the button at the size resized gave it, and the next two scale the
    // picture to that size in proportion. The normal, over and down states share one image.
    avatarButton->setImages (false, true, true, avatar, 1.0f, {}, avatar, 1.0f, {}, avatar, 1.0f, {});
    userNameLink->setButtonText (userName);
    userNameLink->setURL (juce::URL (profileAddress));
    // After the address, which the link would otherwise show as its tooltip.
    userNameLink->setTooltip (TRANS (onlineProfileTooltip));
    repaint();

    if (QorTestEvents::isEnabled())
        QorTestEvents::report ("online user " + (userName.isEmpty() ? juce::String ("none") : userName) + " avatar "
                               + (forumPicture ? "forum" : "default"));
}

cmn::SvgDrawableButton* QorOnlineTools::addToolButton (Tool tool)
{
    auto button = std::make_unique<cmn::SvgDrawableButton> (getResource (tool), juce::DrawableButton::ImageFitted, false,
                                                             buttonImageMargin, buttonImageOpacity);
    // A click on a tool then leaves the keyboard where it was, for instance on the table's list,
    // where the arrow keys pick rows.
    button->setWantsKeyboardFocus (false);
    button->setTooltip (TRANS (getTooltipText (tool)));
    button->addListener (this);
    addAndMakeVisible (*button);
    cmn::TestControlNames::set (*button, getTestName (tool));
    // The array owns the button; allButtons and gridButtons hold plain pointers to it, so an array
    // entry must not be replaced while they are in use.
    auto* raw = button.get();
    buttons[(size_t) tool] = std::move (button);
    allButtons.push_back (raw);
    return raw;
}

juce::Image QorOnlineTools::makeAvatarImage (const juce::Image& picture)
{
    // Each side is clamped by itself, so proportions can change: a 300 x 50 picture becomes 256 x
    // 96. An invalid picture counts as 0 x 0 and gives a plain white 96 x 96 image.
    const auto side = [] (int size) { return std::min (maximumAvatarSide, std::max (minimumAvatarSide, size)); };
    const int w = side (picture.isValid() ? picture.getWidth() : 0);
    const int h = side (picture.isValid() ? picture.getHeight() : 0);
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Graphics g (image);
    // The image is created without clearing its pixels, so this fill must come first; it also
    // shows through transparent parts of the picture.
    g.fillAll (juce::Colours::white);
    if (picture.isValid())
        g.drawImage (picture, 0, 0, w, h, 0, 0, picture.getWidth(), picture.getHeight());
    return image;
}

//==============================================================================
std::shared_ptr<cmn::ForumPost> QorOnlineTools::getSelectedPost() const
{
    return selectedThread != nullptr ? selectedThread->getFirstPost() : nullptr;
}

void QorOnlineTools::setSelectedThread (std::shared_ptr<cmn::ForumThread> thread)
{
    selectedThread = std::move (thread);
    updateButtons();
}

void QorOnlineTools::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* table = dynamic_cast<QorOnlinePresetTable*> (source);
    if (table == nullptr)
        return;

    std::shared_ptr<cmn::ForumThread> thread;
    const int row = table->getTable().getSelectedRow (0);
    const auto rows = table->getVisibleRows();
    if (auto node = table->getCurrentNode(); node != nullptr && row >= 0 && row < (int) rows.size())
    {
        // A table row is a position among the visible rows, not in the node's threads. With
        // visible rows 0, 3 and 5, selected row 2 means thread 5. With no selection or an index
        // out of range, the thread stays null and the selection is cleared.
        const int index = rows[(size_t) row];
        if (index >= 0 && index < (int) node->threads.size())
            thread = node->threads[(size_t) index];
    }
    setSelectedThread (std::move (thread));
}

// More than a test: on failure it also changes the buttons. On success it enables Log Out alone
// and leaves the others to updateButtons.
bool QorOnlineTools::canActOnSelectedPost()
{
    auto& logOutButton = getButton (Tool::LogOut);
    logOutButton.setEnabled (true);

    const auto* forum = forumManager.get();
    if (forum != nullptr && forum->isLoggedIn() && getSelectedPost() != nullptr)
        return true;

    for (auto* button : allButtons)
        if (button != &logOutButton)
            button->setEnabled (false);
    getButton (Tool::Like).setVisible (true);
    getButton (Tool::Unlike).setVisible (false);
    return false;
}

void QorOnlineTools::updateButtons()
{
    if (! canActOnSelectedPost())
        return;

    const auto post = getSelectedPost();
    const bool hasPage = onlineToolsHasAddress (post->permalink);

    auto set = [this] (Tool tool, bool visible, bool enabled) {
        auto& button = getButton (tool);
        button.setVisible (visible);
        button.setEnabled (enabled);
    };
    // Like and Unlike share one place and get opposite visibility, so exactly one of them shows.
    set (Tool::Like, ! post->isLiked, post->canLike);
    set (Tool::Unlike, post->isLiked, post->canLike);
    set (Tool::Report, true, post->canReport && post->reportUrl.isNotEmpty());
    set (Tool::Comments, true, hasPage && post->canView);
    set (Tool::Video, true, post->videoUrl.isNotEmpty());
    set (Tool::Share, true, hasPage);
    set (Tool::LogOut, true, true);
}

//==============================================================================
void QorOnlineTools::buttonClicked (juce::Button* button)
{
    // Handled before the test below, since logging out needs no selected post.
    if (button == &getButton (Tool::LogOut))
    {
        logOut();
        return;
    }
    if (! canActOnSelectedPost())
        return;

    const auto post = getSelectedPost();
    if (button == avatarButton.get())
    {
        openProfile();
    }
    else if (button == &getButton (Tool::Comments))
    {
        if (post->canView && onlineToolsHasAddress (post->permalink))
            openForumAddress (post->permalink);
    }
    else if (button == &getButton (Tool::Report))
    {
        if (post->canReport)
            if (auto* forum = forumManager.get())
                forum->showReportForm (post->postId, TRANS ("Report preset"));
    }
    else if (button == &getButton (Tool::Like) || button == &getButton (Tool::Unlike))
    {
        likeOrUnlike (button == &getButton (Tool::Like));
    }
    else if (button == &getButton (Tool::Video))
    {
        if (onlineToolsHasAddress (post->videoUrl))
            openForumAddress (post->videoUrl);
    }
    else if (button == &getButton (Tool::Share))
    {
        // The name goes in after the translation, because TRANS looks up the literal text with its
        // placeholder.
        const auto title = TRANS ("Share the '_PR_NAME_' preset page via social networks").replace ("_PR_NAME_", post->threadTitle);
        const auto text = TRANS ("I thought you might like this: '_PR_NAME_' Vantrel-QOR preset").replace ("_PR_NAME_", post->threadTitle);
        if (auto* forum = forumManager.get())
            forum->showShareForm (title, text, post->permalink);
    }
}

void QorOnlineTools::logOut()
{
    if (auto* forum = forumManager.get())
        forum->logOut();
    // Posted even when the forum manager is gone, so the button leads back to the editor in either
    // case.
    cmn::postAppCommand (toCommandID (QorCommandId::Editor), true);
    cmn::sendMouseExit (this);
    updateButtons();
}

void QorOnlineTools::likeOrUnlike (bool like)
{
    // The request keeps the messages flowing: a second click meanwhile is not another request.
    if (requestRunning)
        return;
    // This shared pointer keeps the post alive during the request, and the result goes to this
    // post even if another row is selected meanwhile.
    const auto post = getSelectedPost();
    auto* forum = forumManager.get();
    if (post == nullptr || ! post->canLike || forum == nullptr)
        return;

    requestRunning = true;
    // Messages run during the request, so the column may be deleted before it returns. The pointer
    // must be tested before any member is touched, including requestRunning.
    const juce::Component::SafePointer<QorOnlineTools> safe (this);
    const auto result = like ? forum->likePost (post->postId) : forum->dislikePost (post->postId);
    if (safe == nullptr)
        return;
    requestRunning = false;

    // The post changes only when the forum took the request; a refusal leaves it as it was.
    if (result.failed())
    {
        if (auto* app = cmn::AppBase::getInstance())
            app->showErrorMessage (result);
        updateButtons();
        return;
    }

    if (like && ! post->isLiked)
    {
        post->isLiked = true;
        // A negative count becomes 0, and other counts go up by one: 3 becomes 4.
        post->likeCount = post->likeCount < 0 ? 0 : post->likeCount + 1;
    }
    else if (! like && post->isLiked)
    {
        post->isLiked = false;
        // Counts below 2 become 0, so the result never goes negative; 5 becomes 4.
        post->likeCount = post->likeCount < 2 ? 0 : post->likeCount - 1;
    }
    updateButtons();
    sendChangeMessage();
}

void QorOnlineTools::openProfile()
{
    if (profileAddress.isNotEmpty())
        openForumAddress (profileAddress);
}

void QorOnlineTools::openForumAddress (const juce::String& address)
{
    // Server-given: only a web address with a host opens, never a local file or a mail program.
    cmn::SystemOpener::openWebAddress (address);
}

//==============================================================================
void QorOnlineTools::paint (juce::Graphics& g)
{
    auto* lf = cmn::getAppLookAndFeel();
    g.fillAll (lf != nullptr ? lf->panelColour : juce::Colours::darkgrey);
    QorBaseEditor::drawFrame (g, getLocalBounds());
    // The title area is empty until the first resized and in a column too small for it; the text
    // is then left out.
    if (titleArea.getWidth() >= 1 && titleArea.getHeight() >= 1)
    {
        g.setColour (lf != nullptr ? lf->textColour : juce::Colours::white);
        g.setFont (onlineToolsFont());
        g.drawFittedText (TRANS ("Online tools:"), titleArea, juce::Justification::centredLeft, 1, 1.0f);
    }
}

// For 200 x 600 and u = 20, g is 6, W is 176 and R starts at 588. The title takes 34 from y = 6,
// the avatar 58 and the name 34, which leaves y = 132 and R = 462 for the buttons.
QorOnlineTools::Layout QorOnlineTools::computeLayout (int width, int height, int u)
{
    Layout layout;
    const int g = cmn::roundHalfEvenToInt ((float) u / 3.3f);
    const int W = std::max (0, width - 4 * g);
    int R = std::max (0, height - 2 * g);
    int y = g;

    // One row of the column: its height, at most what is left, moves y and R past it.
    const auto take = [&] (int wanted) {
        // Once the height runs out, later rows get what is left and then 0: with R = 20, a wanted
        // 34 gives 20.
        const int h = std::max (0, std::min (R, wanted));
        const int top = y;
        y += h;
        R -= h;
        return std::make_pair (top, h);
    };

    const int textHeight = cmn::roundHalfEvenToInt (1.7f * (float) u);
    {
        const auto [top, h] = take (textHeight);
        layout.title = { 2 * g, top, W, h };
    }
    {
        const int a = W / 3;
        // The same margin on both sides centres the avatar. When W - a is odd, the box is one
        // pixel wider than high: W = 100 gives a = 33, m = 33 and width 34.
        const int m = (W - a) / 2;
        const auto [top, h] = take (a);
        layout.avatar = { 2 * g + m, top, std::max (0, W - 2 * m), h };
    }
    {
        const auto [top, h] = take (textHeight);
        layout.userName = { 2 * g, top, W, h };
    }

    // The buttons: squares of M where there is room, smaller when the column is short or narrow.
    const int M = cmn::roundHalfEvenToInt (1.8f * (float) u);
    int t = 0, hGap = 100, vGap = 100;
    if (M >= 1)
    {
        // Starts with room held back for spacing and gives some back on each pass. After 2 * g
        // steps the 8 * g and 6 * g are used up, so the last pass works with the full R and W. The
        // loop ends earlier once the side reaches M or the gaps are used up.
        int v = R - 8 * g;
        int h = W - 6 * g;
        int o = 0, q = 0;
        for (int i = 0; i < 2 * g + 1; ++i)
        {
            const int s = std::min (v / 3, h / 2);
            t = std::min (s, M);
            o = W - 2 * t;
            // The spare height is split in four, but three gaps are placed, one above each row;
            // the rest stays below. The width is likewise split in three for two gaps.
            q = std::min ((R - 3 * t) / 4, t / 2);
            if (s >= M || o <= 2 || q <= 0)
                break;
            v += 4;
            h += 3;
        }
        // In a very small column the side and the gaps can come out negative, which would turn the
        // rectangles inside out.
        t = std::max (0, t);
        hGap = std::max (0, o / 3);
        vGap = std::max (0, q);
    }

    int left = W;
    // Each gap and width is cut to what is left of W, so the buttons cannot pass the column's
    // right margin. In the 200 x 600 example the gaps are 34 and the sides 36, which gives x1 = 46
    // and x2 = 116.
    const int gap1 = std::min (left, hGap);
    left -= gap1;
    const int x1 = 2 * g + gap1;
    const int w1 = std::min (left, t);
    left -= w1;
    const int gap2 = std::min (left, hGap);
    left -= gap2;
    const int x2 = x1 + w1 + gap2;
    const int w2 = std::min (left, t);

    // In the same example the gap is 18, so the rows start at y = 150, 204 and 258.
    for (int row = 0; row < 3; ++row)
    {
        const int gap = std::min (R, vGap);
        y += gap;
        R -= gap;
        const int h = std::min (R, t);
        layout.grid[(size_t) (2 * row)] = { x1, y, w1, h };
        layout.grid[(size_t) (2 * row + 1)] = { x2, y, w2, h };
        y += h;
        R -= h;
    }
    return layout;
}

void QorOnlineTools::resized()
{
    const auto layout = computeLayout (getWidth(), getHeight(), cmn::getLookAndFeelUnitHeight());
    titleArea = layout.title;
    avatarButton->setBounds (layout.avatar);
    userNameLink->setBounds (layout.userName);
    for (size_t i = 0; i < gridButtons.size(); ++i)
        gridButtons[i]->setBounds (layout.grid[i]);
    // The unlike button takes the like button's place.
    getButton (Tool::Unlike).setBounds (layout.grid[0]);
}
} // namespace qor
