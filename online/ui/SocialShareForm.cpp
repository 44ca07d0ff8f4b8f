/*
 * Shows a grid of icon buttons, each of which opens a web address made from a service's template,
 * the shared text and the shared address. createForm walks the static table from socialNetworks,
 * makes a button for each entry whose icon loads, then makes Cancel and sizes the form.
 * computeLayout does the arithmetic without touching a component, and layoutForm applies it on
 * creation and on each resize. A click passes through handleAction to the entry's share, which
 * fills the template and hands the result to SystemOpener.
 */
#include "online/ui/SocialShareForm.h"

#include "common/app/AppBase.h"
#include "common/app/SystemOpener.h"
#include "common/app/TestControlNames.h"
#include "common/core/MathUtil.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"

namespace cmn
{
namespace
{
constexpr int shareButtonsPerRow = 8;
constexpr int shareButtonGap = 16;
constexpr int shareContentWidth = 656; // the form's width less its two side margins

// A template may leave one out, and that value is then not sent: Facebook's has only "{url}", so
// the text is dropped there.
const char* const titlePlaceholder = "{title}";
const char* const urlPlaceholder = "{url}";
} // namespace

//==============================================================================
juce::String SocialShareForm::SocialNetwork::makeShareAddress (const juce::String& text, const juce::String& url) const
{
    // Each value is escaped as one query value, so its "&", "=", "#" or "{url}" stay its own
    // characters; the title goes in first, as the templates expect.
    const auto filled = addressTemplate.replace (titlePlaceholder, juce::URL::addEscapeChars (text, true))
                            .replace (urlPlaceholder, juce::URL::addEscapeChars (url, true));
    // The argument true keeps the query in the string; without it the filled-in values would be
    // lost. A title "A&B" travels as "A%26B", one value.
    return juce::URL (filled).toString (true);
}

bool SocialShareForm::SocialNetwork::share (const juce::String& text, const juce::String& url) const
{
    return SystemOpener::openUrl (juce::URL (makeShareAddress (text, url)));
}

// Built on the first call and kept until the program ends. The buttons store pointers to these
// entries, so the vector must not be changed or returned by value. The order of the entries is the
// order of the buttons and is independent of the icon numbers.
const std::vector<SocialShareForm::SocialNetwork>& SocialShareForm::socialNetworks()
{
    // The icon of each service is its place in the alphabetical order of the names.
    static const std::vector<SocialNetwork> networks {
        { "GMail", 12, "https://mail.google.com/mail/?view=cm&su={title}&body={url}" },
        { "Yahoo", 30, "http://compose.mail.yahoo.com/?subject={title}&body={url}" },
        { "GoogleBookmarks", 13, "https://www.google.com/bookmarks/mark?op=edit&bkmk={url}&title={title}" },
        { "Facebook", 8, "https://www.facebook.com/sharer.php?u={url}" },
        { "Reddit", 21, "https://www.reddit.com/submit?url={url}&title={title}" },
        { "Twitter", 26, "https://twitter.com/intent/tweet?url={url}&text={title}" },
        { "LinkedIn", 16, "https://www.linkedin.com/shareArticle?mini=true&url={url}&title={title}" },
        { "Tumblr", 25, "https://www.tumblr.com/widgets/share/tool?canonicalUrl={url}&title={title}" },
        { "Pinterest", 19, "http://pinterest.com/pin/create/link/?url={url}" },
        { "Blogger", 2, "https://www.blogger.com/blog-this.g?u={url}&n={title}" },
        { "LiveJournal", 17, "http://www.livejournal.com/update.bml?subject={title}&event={url}" },
        { "EverNote", 7, "http://www.evernote.com/clip.action?url={url}&title={title}" },
        { "AddThis", 1, "http://www.addthis.com/bookmark.php?url={url}" },
        { "VK", 27, "http://vk.com/share.php?url={url}&title={title}" },
        { "OKru", 18, "https://connect.ok.ru/dk?st.cmd=WidgetSharePreview&st.shareUrl={url}" },
        { "XING", 29, "https://www.xing.com/spi/shares/new?url={url}" },
        { "Skype", 22, "https://web.skype.com/share?url={url}&text={title}" },
        { "Telegram", 24, "https://t.me/share/url?url={url}&text={title}" },
        { "GetPocket", 11, "https://getpocket.com/edit?url={url}" },
        { "HackerNews", 14, "https://news.ycombinator.com/submitlink?u={url}&t={title}" },
        { "Digg", 5, "http://digg.com/submit?url={url}" },
        { "Buffer", 3, "https://buffer.com/add?text={title}&url={url}" },
        { "FlipBoard", 10, "https://buffer.com/add?text={title}&url={url}" },
        { "InstaPaper", 15, "http://www.instapaper.com/edit?url={url}&title={title}" },
        { "SurfingBird", 23, "http://surfingbird.ru/share?url={url}&description={title}&title={title}" },
        { "Flattr", 9, "https://flattr.com/submit/auto?url={url}&title={title}" },
        { "Diaspora", 4, "https://share.diasporafoundation.org/?title={title}&url={url}" },
        { "QZone", 20, "http://sns.qzone.qq.com/cgi-bin/qzshare/cgi_qzshare_onekey?url={url}" },
        { "Weibo", 28, "http://service.weibo.com/share/share.php?url={url}&appkey=&title={title}&pic=&ralateUid=" },
        { "Douban", 6, "http://www.douban.com/recommend/?url={url}&title={title}" },
    };
    return networks;
}

//==============================================================================
SocialShareForm::SocialShareForm (juce::WeakReference<ForumManager> manager, const juce::String& text, const juce::String& url)
    : BaseForumForm (std::move (manager)), shareText (text), shareUrl (url)
{
}

SocialShareForm::~SocialShareForm() = default;

// Called from createForm and not from the constructor, where a derived class's override would not
// be reached yet.
juce::Image SocialShareForm::loadIcon (int imageResource)
{
    return loadResourceImage (imageResource);
}

// A unit height of 20 gives 656 + 2 * 12 = 680. computeLayout takes a further 17 off each side,
// which leaves 622 for the grid.
int SocialShareForm::formWidthFor (int unitHeight)
{
    return shareContentWidth + 2 * roundHalfEvenToInt (0.6 * unitHeight);
}

juce::Point<int> SocialShareForm::cancelSizeFor (int unitHeight)
{
    const int c = roundHalfEvenToInt (1.8 * unitHeight);
    return { 3 * c, c };
}

juce::String SocialShareForm::createForm()
{
    if (forumManager == nullptr)
        return "Unexpected error";

    // The loop variable must stay a reference: each button keeps the address of its entry, and a
    // copy would be gone after the step.
    for (const auto& network : socialNetworks())
    {
        const auto icon = loadIcon (network.imageResource);
        if (icon.isNull())
            continue;
        auto* button = networkButtons.add (new SocialNetworksButton (network));
        // One icon serves all three states, since the empty images for mouse-over and pressed fall
        // back to the normal one; just the opacity changes, from 0.75 to 1 and 0.65. The first
        // argument leaves the button's size to the layout.
        button->setImages (false, true, true, icon, 0.75f, juce::Colours::transparentBlack, juce::Image(), 1.0f,
                           juce::Colours::transparentBlack, juce::Image(), 0.65f, juce::Colours::transparentBlack);
        button->setTooltip (network.name);
        button->addListener (this);
        // Numbered by buttons made, not by table entries, so a missing icon leaves no hole:
        // without Facebook's, at index 3, "share-tile-3" is Reddit.
        TestControlNames::set (*button, "share-tile-" + juce::String (networkButtons.size() - 1));
        addAndMakeVisible (button);
    }

    const int unitHeight = getLookAndFeelUnitHeight();
    const auto cancelSize = cancelSizeFor (unitHeight);
    cancelButton = std::make_unique<juce::TextButton> (TRANS ("Cancel"));
    // The size has to be set before layoutForm runs below, which reads it back from the button to
    // reserve the space.
    cancelButton->setSize (cancelSize.x, cancelSize.y);
    cancelButton->setExplicitFocusOrder (2);
    cancelButton->addListener (this);
    addAndMakeVisible (*cancelButton);

    const int width = formWidthFor (unitHeight);
    // layoutForm runs first to give the height; setSize then leads to resized, which lays out
    // again for the same width with the same result.
    setSize (width, layoutForm (width));
    return {};
}

// Example for width 680, unit height 20 and 30 buttons: m is 12, h is 17, x0 is 29 and c0 is 622.
// Eight columns need nine gaps, so side is (622 - 144) / 8 = 59, rounded down so that a row fits.
// Where c0 is under 144, side is 0 and the buttons get empty bounds.
SocialShareForm::Layout SocialShareForm::computeLayout (int width, int unitHeight, int numButtons, juce::Point<int> cancelSize)
{
    const int m = roundHalfEvenToInt (0.6 * unitHeight);
    const int h = roundHalfEvenToInt (1.7 * unitHeight) / 2;
    const int x0 = m + h;
    const int c0 = juce::jmax (0, width - 2 * m - 2 * h);
    const int side = juce::jmax (0, (c0 - (shareButtonsPerRow + 1) * shareButtonGap) / shareButtonsPerRow);
    const int right = x0 + c0;

    Layout layout;
    int y = m;
    // Rounds up: 30 buttons give 37 / 8 = 4 rows, and no buttons give none.
    const int numRows = (numButtons + shareButtonsPerRow - 1) / shareButtonsPerRow;
    for (int row = 0; row < numRows; ++row)
    {
        y += shareButtonGap;
        const int first = row * shareButtonsPerRow;
        const int count = juce::jmin (shareButtonsPerRow, numButtons - first);
        int x = x0;
        // The last row of the example holds 6 buttons, so x moves by (622 - 16 - 6 * 75) / 2 = 78.
        // With the gap added in the loop, 94 pixels are then free on either side.
        if (count < shareButtonsPerRow)
            x += (c0 - shareButtonGap - count * (shareButtonGap + side)) / 2; // the short last row is centred
        for (int i = 0; i < count; ++i)
        {
            x += shareButtonGap;
            layout.buttons.emplace_back (x, y, juce::jlimit (0, side, right - x), side);
            x += side;
        }
        y += side;
    }

    // Four rows of 16 + 59 below the margin of 12 end at 312, and h makes it 329. Cancel, 108 by
    // 36, then starts at 353, and the height is 389 + 24 = 413.
    y += h;
    if (cancelSize.x > 0 || cancelSize.y > 0)
    {
        layout.cancel = { x0 + (c0 - cancelSize.x) / 2, y + 2 * m, cancelSize.x, cancelSize.y };
        layout.height = layout.cancel.getBottom() + 2 * m;
    }
    else
    {
        layout.height = y;
    }
    return layout;
}

int SocialShareForm::layoutForm (int width)
{
    // Cancel's current size goes in and comes back unchanged in its bounds, so repeated calls are
    // stable. Before createForm has made the button, the empty size reserves no room for it.
    const auto cancelSize = cancelButton != nullptr ? juce::Point<int> (cancelButton->getWidth(), cancelButton->getHeight())
                                                    : juce::Point<int>();
    const auto layout = computeLayout (width, getLookAndFeelUnitHeight(), networkButtons.size(), cancelSize);
    // computeLayout returns exactly one rectangle per button, so the index stays in range.
    for (int i = 0; i < networkButtons.size(); ++i)
        networkButtons[i]->setBounds (layout.buttons[(size_t) i]);
    if (cancelButton != nullptr)
        cancelButton->setBounds (layout.cancel);
    return layout.height;
}

void SocialShareForm::paint (juce::Graphics& g)
{
    if (auto* lf = getAppLookAndFeel())
        g.fillAll (lf->altPanelColour);
    else
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void SocialShareForm::resized()
{
    layoutForm (getWidth());
}

void SocialShareForm::buttonClicked (juce::Button* button)
{
    handleAction (button);
}

void SocialShareForm::handleAction (juce::Component* source)
{
    // Needed before the next test: a null source would equal cancelButton while that is still
    // null, and would close the form.
    if (source == nullptr)
        return;
    if (source == cancelButton.get())
    {
        // With the manager gone Cancel does nothing; the dialog's own close still works.
        if (forumManager != nullptr)
            closeForm (0);
        return;
    }
    // The cast and the ownership test let through just the buttons this form made. Sharing does
    // not use the manager, so it works without one.
    if (auto* button = dynamic_cast<SocialNetworksButton*> (source); button != nullptr && networkButtons.contains (button))
        button->network->share (shareText, shareUrl);
}
} // namespace cmn
