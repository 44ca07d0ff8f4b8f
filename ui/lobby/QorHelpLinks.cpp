/*
 * Builds hyperlink buttons that share the font, height and fitted width set up by their base
 * class, and replaces what a click does. Two of them post an application command and take their
 * text from that command's short name; the other two carry a prepared address and pass it to
 * SystemOpener. Names come from the running application, with a fallback where there is none.
 */
#include "ui/lobby/QorHelpLinks.h"

#include "common/app/AppBase.h"
#include "common/app/SystemOpener.h"
#include "common/core/NetworkProbes.h"
#include "common/core/Version.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorCommandId.h"

namespace qor
{
namespace
{
juce::String commandName (QorCommandId command)
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getCommandShortName (toCommandID (command)) : juce::String();
}

juce::String productName()
{
    auto* app = cmn::AppBase::getInstance();
    // Without an application the name comes from the version data, so the feedback link still has
    // a complete text.
    return app != nullptr ? app->getProductName() : cmn::Version().productName;
}
} // namespace

QorHelpLinkBase::QorHelpLinkBase (const juce::String& text, const juce::URL& address)
    : juce::HyperlinkButton (text, address)
{
    juce::Font font;
    if (const auto* lf = cmn::getAppLookAndFeel())
        font = lf->baseFont;
    setFont (font, false, juce::Justification::bottomLeft);
    // The HyperlinkButton constructor uses the address as its tooltip, so it has to be cleared
    // afterwards.
    setTooltip ({});
    // The width of 1 is provisional: changeWidthToFitText() replaces it and keeps the height,
    // which therefore has to be set first.
    setSize (1, getLinkHeight());
    changeWidthToFitText();
}

int QorHelpLinkBase::getLinkHeight()
{
    // A unit height of 20 gives links 34 pixels high.
    return juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
}

QorCheckForUpdatesButton::QorCheckForUpdatesButton()
    : QorHelpLinkBase (commandName (QorCommandId::CheckForUpdates), {})
{
}

void QorCheckForUpdatesButton::clicked()
{
    cmn::postAppCommand (toCommandID (QorCommandId::CheckForUpdates));
}

juce::String QorShowQuickStartButton::addressFor (const juce::String& vendorSiteBase)
{
    // Just the host survives from the base address; its scheme and path are dropped.
    return "https://" + juce::URL (vendorSiteBase).getDomain() + "/doc/vantrel-dvo-manual.pdf";
}

QorShowQuickStartButton::QorShowQuickStartButton (const juce::String& vendorSiteBase)
    : QorHelpLinkBase (TRANS ("Quick Start Manual"), juce::URL::createWithoutParsing (addressFor (vendorSiteBase)))
{
}

void QorShowQuickStartButton::clicked()
{
    // Overrides HyperlinkButton's own launching of the address.
    cmn::SystemOpener::openUrl (getURL());
}

QorShowForumButton::QorShowForumButton()
    : QorHelpLinkBase (commandName (QorCommandId::CommunityForum), {})
{
}

void QorShowForumButton::clicked()
{
    cmn::postAppCommand (toCommandID (QorCommandId::CommunityForum));
}

juce::String QorFeedbackButton::getAddress()
{
    // The name is escaped on its own: "My App" gives "My%20App%20feedback". Escaping the finished
    // subject would turn the percent sign of "%20" into "%25".
    return juce::String ("mailto:") + cmn::NetworkProbes::feedbackMailAddress + "?subject="
           + juce::URL::addEscapeChars (cmn::Version().productName, true) + "%20feedback";
}

// createWithoutParsing() keeps the "?subject=" part inside the address, where the ordinary URL
// constructor would split it off as a parameter.
QorFeedbackButton::QorFeedbackButton()
    : QorHelpLinkBase (TRANS ("Send us your feedback to help make _APP_ better").replace ("_APP_", productName()),
                       juce::URL::createWithoutParsing (getAddress()))
{
}

void QorFeedbackButton::clicked()
{
    cmn::SystemOpener::openUrl (getURL());
}
} // namespace qor
