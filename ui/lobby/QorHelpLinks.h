#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
/*
    The four links of the Help page. All of them open what they point at through the program's
    own opener (an argument vector for the desktop's handler, never a shell), and none shows its
    address as a tooltip. Message thread only.
*/

/** A link of the Help page: base font, left and bottom aligned, no tooltip. */
class QorHelpLinkBase : public juce::HyperlinkButton
{
public:
    QorHelpLinkBase (const juce::String& text, const juce::URL& address);

    /** The height a link takes in the page's layout. */
    static int getLinkHeight();
};

/** "Check for Updates": posts the application's command that checks now and reports the result. */
class QorCheckForUpdatesButton : public QorHelpLinkBase
{
public:
    /** Its text is the command's short name (empty when the command is not registered). */
    QorCheckForUpdatesButton();
    void clicked() override;
};

/** The quick start manual on the vendor's web site. */
class QorShowQuickStartButton : public QorHelpLinkBase
{
public:
    /** The manual's address on the site whose base address is given: the secure scheme on the
        base's host. */
    static juce::String addressFor (const juce::String& vendorSiteBase);

    explicit QorShowQuickStartButton (const juce::String& vendorSiteBase);
    void clicked() override;
};

/** The community forum: posts the application's command that opens it. */
class QorShowForumButton : public QorHelpLinkBase
{
public:
    QorShowForumButton();
    void clicked() override;
};

/** A new feedback mail in the mail program, with the subject filled in. */
class QorFeedbackButton : public QorHelpLinkBase
{
public:
    /** "mailto:" + our feedback address + "?subject=" + the escaped product name + "%20feedback". */
    static juce::String getAddress();

    QorFeedbackButton();
    void clicked() override;
};
} // namespace qor
