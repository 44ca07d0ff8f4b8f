/*
 * Fills and draws a lobby page of fixed texts, a logo and a column of links. The constructor gives
 * the child components their captions and test names, resized() divides the page height from the
 * top down, and paint() draws straight into the boxes that resized() left behind. A new text
 * therefore needs a box from resized() as well as a draw call in paint(). The font helpers at the
 * top fall back to JUCE's default font when there is no application look and feel, so the page can
 * also be built without one.
 */
#include "ui/lobby/QorLobbyPageHelp.h"

#include "common/app/AppBase.h"
#include "common/app/TestControlNames.h"
#include "common/core/Version.h"
#include "common/core/VendorSiteFinder.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"

#include <cmath>

namespace qor
{
namespace
{
// Scales both the notice's font and its line height in paint(), so the two must keep using the
// same factor.
constexpr float noticeFontScale = 0.8f;

juce::Font helpBaseFont()
{
    const auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->baseFont : juce::Font();
}

juce::Font helpBoldFont()
{
    const auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->boldFont : juce::Font().boldened();
}

juce::Font noticeFont()
{
    auto font = helpBaseFont();
    return font.withHeight (font.getHeight() * noticeFontScale);
}

/** The notice's heading and text, translated once per run: a language change shows in them after
    a restart. */
struct Notice
{
    juce::String heading, text;
};

const Notice& notice()
{
    // A function-local static is built on the first call, so the translations must be installed
    // before the notice is first measured or painted.
    static const Notice translated {
        TRANS ("Trademark Legal Notice"),
        TRANS ("All product names, trademarks and registered trademarks are property of their respective owners. "
               "All companies, products and service names used in this application are for identification purposes only. "
               "Use of these names, trademarks and brands does not imply endorsement.")
    };
    return translated;
}

juce::String applicationName()
{
    // Without a running application the name comes from a default-built version record, as the
    // version text does in the constructor.
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getApplicationName() : cmn::Version().applicationName;
}
} // namespace

QorLobbyPageHelp::QorLobbyPageHelp (cmn::LobbyViewBase* owningView, int id)
    : QorLobbyPageHelp (owningView, id, cmn::VendorSiteFinder::getProcessInstance())
{
}

QorLobbyPageHelp::QorLobbyPageHelp (cmn::LobbyViewBase* owningView, int id, const cmn::VendorSiteFinder& vendorSite)
    : cmn::LobbyPageBase (TRANS ("Help"), owningView, id),
      quickStartLink (vendorSite.getBaseWithoutWaiting())
{
    versionLabel.setFont (helpBaseFont());
    // Clicks on the label fall through to the page behind it.
    versionLabel.setInterceptsMouseClicks (false, false);
    // An opaque component promises JUCE that it paints its whole area. paint() fills no background
    // itself, so it must keep calling the base class's paint first.
    setOpaque (true);

    logo = cmn::loadResourceImage (logoResource);
    auto* app = cmn::AppBase::getInstance();
    versionLabel.setText (TRANS ("Version ") + (app != nullptr ? app->getVersionText() : cmn::Version().versionText),
                          juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &versionLabel, &checkUpdatesLink, &forumLink, &feedbackLink, &quickStartLink })
        addAndMakeVisible (child);

    cmn::TestControlNames::set (checkUpdatesLink, "help-check-updates");
    cmn::TestControlNames::set (quickStartLink, "help-quick-start");
    cmn::TestControlNames::set (forumLink, "help-forum");
    cmn::TestControlNames::set (feedbackLink, "help-feedback");
}

QorLobbyPageHelp::~QorLobbyPageHelp() = default;

juce::String QorLobbyPageHelp::getRightsText()
{
    return cmn::Version().notice + " Vantrel and Dravo are brands of Morvik.";
}

int QorLobbyPageHelp::noticeLinesFor (float oneLineWidth, int boxWidth)
{
    // With a box 100 wide the limit is 180: a text 180.0 wide takes two lines, while one 180.2
    // wide rounds up to 181 and takes three.
    return (int) std::ceil (oneLineWidth) > juce::roundToInt (1.8 * boxWidth) ? 3 : 2;
}

int QorLobbyPageHelp::getNoticeLines() const
{
    // Depends on the width of legalBox, so the answer holds only after resized() has run.
    return noticeLinesFor (noticeFont().getStringWidthFloat (notice().text), legalBox.getWidth());
}

void QorLobbyPageHelp::paint (juce::Graphics& g)
{
    cmn::LobbyPageBase::paint (g);

    // A valid image has a width and height above zero, which keeps the divisions below defined.
    if (logo.isValid() && ! g.getClipBounds().isEmpty() && ! logoBox.isEmpty())
    {
        // The larger ratio makes the logo cover the box and keep its proportions. A 200 x 100 logo
        // in an 80 x 80 box gets max (0.4, 0.8) = 0.8, so it is drawn 160 x 80 and loses 40 at the
        // left and at the right.
        const float scale = juce::jmax ((float) logoBox.getWidth() / (float) logo.getWidth(),
                                        (float) logoBox.getHeight() / (float) logo.getHeight());
        const auto area = juce::Rectangle<float> ((float) logo.getWidth() * scale, (float) logo.getHeight() * scale)
                              .withCentre (logoBox.toFloat().getCentre());
        // Restores the clip region at the end of this block; without it the texts below would be
        // cut to the logo's box.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (logoBox);
        g.drawImage (logo, area);
    }

    const auto* lf = cmn::getAppLookAndFeel();
    // The cast picks the overload that takes alpha as 0 to 255 instead of a float from 0 to 1.
    const auto text = (lf != nullptr ? lf->textColour : findColour (juce::Label::textColourId)).withAlpha ((juce::uint8) 0xcc);
    g.setColour (text);

    const auto base = helpBaseFont();
    // The title is 2.33 times the base height, but never taller than its box on a short page.
    g.setFont (helpBoldFont().withHeight (juce::jmin (2.33f * base.getHeight(), (float) titleBox.getHeight())));
    g.drawFittedText (applicationName(), titleBox, juce::Justification::centredLeft, 1);

    g.setFont (base);
    g.drawFittedText (TRANS ("The amp and effects modeling software for electric guitar and bass."), descriptionBox,
                      juce::Justification::centredLeft, 2);
    g.drawFittedText (getRightsText(), rightsBox, juce::Justification::centredLeft, 1);

    // The trademark notice at the bottom, its heading directly above it.
    g.setColour (text.withAlpha ((juce::uint8) 0x80));
    const auto font = noticeFont();
    const int lineHeight = juce::roundToInt (noticeFontScale * base.getHeight());
    const int lines = getNoticeLines();
    // In three lines the text loses any line breaks a translation brought along, so that
    // drawFittedText alone decides where it wraps.
    const auto noticeText = lines == 3 ? notice().text.removeCharacters ("\r\n") : notice().text;
    // The text takes its height first and the heading gets what remains. With a line height of 12
    // and two lines, a box 30 high gives 24 to the text and 6 to the heading; a box 20 high leaves
    // the heading nothing.
    const int textHeight = juce::jmin (legalBox.getHeight(), lines * lineHeight);
    const int headingHeight = juce::jmin (legalBox.getHeight() - textHeight, lineHeight);
    g.setFont (font);
    // A minimum horizontal scale of 1.0 keeps the letters from being squeezed to fit.
    g.drawFittedText (noticeText, legalBox.withTop (legalBox.getBottom() - textHeight), juce::Justification::centred, lines, 1.0f);
    g.setFont (helpBoldFont().withHeight (noticeFontScale * base.getHeight()));
    g.drawText (notice().heading,
                juce::Rectangle<int> (legalBox.getX(), legalBox.getBottom() - textHeight - headingHeight, legalBox.getWidth(), headingHeight),
                juce::Justification::centred, false);
}

void QorLobbyPageHelp::resized()
{
    const int uh = cmn::getLookAndFeelUnitHeight(), uw = cmn::getLookAndFeelUnitWidth();
    const auto n = [] (double x) { return juce::roundToInt (x); };
    const int gap = n (0.4 * uh);
    const int left = n (1.7 * uh);
    const int width = n (53.3 * uw);
    const int row = n (1.7 * uh);

    // Every step takes at most what is left of the page.
    int rest = juce::jmax (0, getHeight() - 2 * gap);
    int y = gap;
    // Hands out height and moves y by the amount granted, not the amount asked for. With 84 left,
    // take (80) returns 80 and a following take (8) returns only 4.
    const auto take = [&rest, &y] (int size) {
        const int s = juce::jmin (rest, size);
        rest -= s;
        y += s;
        return s;
    };

    // The logo, and beside it the name above the version.
    const int blockHeight = take (topBlockHeight);
    // The logo's box is square unless the column is narrower than the block is high.
    const int side = juce::jmin (width, blockHeight);
    logoBox = { left, gap, side, blockHeight };
    const int besideGap = juce::jmin (width - side, n (0.8 * uw));
    const int columnX = left + side + besideGap;
    const int columnWidth = width - side - besideGap;
    // The version sits at the bottom of the block and the title gets the space above it, less a
    // gap. With a block of 80, a row of 34 and a gap of 8, the title is 80 - 34 - 8 = 38 high.
    const int versionHeight = juce::jmin (blockHeight, row);
    versionLabel.setBounds (columnX, gap + blockHeight - versionHeight, columnWidth, versionHeight);
    const int aboveVersion = blockHeight - versionHeight;
    titleBox = { columnX, gap, columnWidth, aboveVersion - juce::jmin (aboveVersion, gap) };

    take (gap);
    int top = y;
    descriptionBox = { left, top, width, take (n (1.5 * row)) };
    top = y;
    rightsBox = { left, top, width, take (row) };
    take (row / 2);

    const auto bold = helpBoldFont();
    for (auto* link : std::initializer_list<QorHelpLinkBase*> { &checkUpdatesLink, &quickStartLink, &forumLink, &feedbackLink })
    {
        const int linkWidth = juce::jmax (0, (int) std::ceil (bold.getStringWidthFloat (link->getButtonText())) + n (4.0 * uw));
        // Function arguments are evaluated in no fixed order and take() changes y, so the top is
        // read before the call.
        top = y;
        link->setBounds (left, top, linkWidth, take (QorHelpLinkBase::getLinkHeight()));
        take (gap);
    }

    // Takes all the height the steps above left over, possibly none, with equal margins at both
    // sides.
    legalBox = { left, y, juce::jmax (0, getWidth() - 2 * left), rest };
}
} // namespace qor
