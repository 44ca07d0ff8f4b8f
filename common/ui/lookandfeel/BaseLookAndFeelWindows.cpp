// Alert windows, file browsers, tree views, bubbles and resizable windows.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include "common/ui/UiServices.h"

namespace cmn
{
namespace
{
// The folder and document pictures of JUCE's classic file browser.
constexpr std::string_view folderSvg = R"svgdata(
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="706" height="532">
  <defs>
    <linearGradient id="a">
      <stop stop-color="#adf" offset="0"/>
      <stop stop-color="#ecfaff" offset="1"/>
    </linearGradient>
    <linearGradient id="b" x1=".6" x2="0" y1=".9" xlink:href="#a"/>
    <linearGradient id="c" x1=".6" x2=".1" y1=".9" y2=".3" xlink:href="#a"/>
  </defs>
  <g class="currentLayer">
    <path d="M112.1 104c-8.2 2.2-13.2 11.6-11.3 21l68.3 342.7c1.9 9.4 10.1 15.2 18.4 13l384.3-104.1c8.2-2.2 13.2-11.6 11.3-21l-48-266a15.8 15.8 0 0 0-18.4-12.8l-224.2 38s-20.3-41.3-28.3-39.3z" display="block" fill="url(#b)" stroke="#446c98" stroke-width="7"/>
    <path d="M608.6 136.8L235.2 208a22.7 22.7 0 0 0-16 19l-40.8 241c1.7 8.4 9.6 14.5 17.8 12.3l380-104c8-2.2 10.7-10.2 12.3-18.4l38-210.1c.4-15.4-10.4-11.8-18-11.1z" display="block" fill="url(#c)" opacity=".8" stroke="#446c98" stroke-width="7"/>
  </g>
</svg>
)svgdata";

constexpr std::string_view documentSvg = R"svgdata(
<svg version="1" viewBox="-10 -10 450 600" xmlns="http://www.w3.org/2000/svg">
  <path d="M17 0h290l120 132v426c0 10-8 19-17 19H17c-9 0-17-9-17-19V19C0 8 8 0 17 0z" fill="#e5e5e5" stroke="#888888" stroke-width="7"/>
  <path d="M427 132H324c-9 0-17-9-17-19V0l120 132z" fill="#ccc"/>
</svg>
)svgdata";

// Width kept free for the icon at the left of the text. At the largest size getAlertIconArea
// allows, the icon ends at 11 + 66 = 77, just inside it.
constexpr int alertIconSpace = 80;
} // namespace

//==============================================================================
juce::Rectangle<int> BaseLookAndFeel::getAlertIconArea (int alertHeight, int textAreaHeight, bool hasExtraComponents,
                                                       int numButtons)
{
    // The working size e follows the alert's height but stops at 130. With extra components or
    // more than two buttons, the text takes up less of the alert's height, so e is also held to
    // the text height plus 50, which keeps the icon beside the text instead of beside the controls
    // below it.
    auto e = juce::jmin (alertHeight + 20, 130);
    if (hasExtraComponents || numButtons > 2)
        e = juce::jmin (e, textAreaHeight + 50);

    // Integer divisions, so each term is rounded down on its own. For e = 130 the gap is 32 - 13 =
    // 19 and the side is 130 - 64 = 66, which puts the square at x = 19 - 8 = 11, y = 19. The jmax
    // keeps the side from going negative if e does.
    const auto gap = e / 4 - e / 10;
    const auto side = juce::jmax (0, e - 2 * (e / 4));
    return { gap - e / 16, gap, side, side };
}

// Builds the alert with its buttons and returns it as a raw pointer, so the caller owns it. The
// value given to each button is what the modal loop returns. The last button has 0, the same as a
// cancelled box, and answers to Escape. A button count outside 1 to 3 gives an alert with no
// buttons.
juce::AlertWindow* BaseLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                       const juce::String& button1, const juce::String& button2,
                                                       const juce::String& button3, juce::MessageBoxIconType iconType,
                                                       int numButtons, juce::Component* associatedComponent)
{
    // An alert that keeps the application busy while it is on screen, so that background work that
    // waits for a quiet moment does not start under an open box. Modal boxes are usually deleted
    // while still visible, so a box that goes without being hidden ends its busy time then.
    class AppBaseAlertWindow final : public juce::AlertWindow
    {
    public:
        AppBaseAlertWindow (const juce::String& titleText, const juce::String& messageText,
                            juce::MessageBoxIconType icon, juce::Component* centreAround, UiServices* servicesToUse)
            : juce::AlertWindow (titleText, messageText, icon, centreAround),
              services (servicesToUse)
        {
        }

        // This has to happen here: once this destructor has run, a visibilityChanged call from the
        // base class no longer reaches the override below.
        ~AppBaseAlertWindow() override { setBusy (false); }

        // Showing and hiding both end up here, so the busy state follows the real visibility
        // however the box was opened or closed.
        void visibilityChanged() override { setBusy (isVisible()); }

    private:
        void setBusy (bool shouldBeBusy)
        {
            // Only the service object the box was made with, and only while it is still published.
            if (shouldBeBusy == busy || services == nullptr || UiServices::get() != services)
                return;
            busy = shouldBeBusy;
            if (busy)
                services->beginBusy();
            else
                services->endBusy();
        }

        // Not owned. It is compared with the published object before each use, so a service that
        // has gone away is never called through it.
        UiServices* services;
        // Set while this box has called beginBusy without the matching endBusy, so repeated
        // visibility changes to the same state are counted once.
        bool busy = false;
    };

    // Read once, so that the centring and the busy count use the same object. A component passed
    // in by the caller takes precedence over the main client, and with no services the box has
    // nothing to be centred on unless the caller gave something.
    auto* services = UiServices::get();
    if (associatedComponent == nullptr && services != nullptr)
        associatedComponent = services->getMainClient();

    auto* alert = new AppBaseAlertWindow (title, message, iconType, associatedComponent, services);

    if (numButtons == 1)
    {
        // A single button answers to both Escape and Return and gives 0, so closing the box by
        // either key has the same result as clicking.
        alert->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey),
                          juce::KeyPress (juce::KeyPress::returnKey));
        return alert;
    }

    // Buttons 1 and 2 also answer to their initials; when the initials are the same letter it
    // stays with button 1.
    const juce::KeyPress initial1 ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
    // An empty label gives the null character here, and so a key press that matches no key. With
    // "Save" and "Skip" both initials are s, so the second is cleared and s chooses "Save".
    juce::KeyPress initial2 ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);
    if (initial1 == initial2)
        initial2 = {};

    if (numButtons == 2)
    {
        // Return confirms with 1 and Escape cancels with 0, each next to the button's own initial.
        alert->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), initial1);
        alert->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), initial2);
    }
    else if (numButtons == 3)
    {
        // With three choices Return is bound to no button. The first two are reached by their
        // initials (1 and 2) and the third by Escape (0), with no initial of its own.
        alert->addButton (button1, 1, initial1);
        alert->addButton (button2, 2, initial2);
        alert->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }
    return alert;
}

// Paints from back to front: background, icon, text, then the outline, so that the outline is not
// covered at the edges. The text is moved right only when an icon was drawn.
void BaseLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alertWindow,
                                    const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.fillAll (findColour (juce::AlertWindow::backgroundColourId, &alertWindow));

    // Stays 0 for an alert without an icon, and its text then uses the whole text area.
    int iconSpace = 0;
    const auto type = alertWindow.getAlertType();

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // The same height, text height, extras and button count that fix the icon's size are read
        // from the live window, so the icon follows a change of layout at the next paint.
        const auto square = getAlertIconArea (alertWindow.getHeight(), textArea.getHeight(),
                                              alertWindow.containsAnyExtraComponents(), alertWindow.getNumButtons())
                                    .toFloat();
        const auto m = square.getWidth();

        juce::Path icon;
        juce::Colour colour;
        juce::String character;
        float characterDrop = 0.0f;

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            colour = juce::Colour (0xffef5b56);
            character = "!";
            // A triangle has its widest part low down, so the mark is moved down to sit in it: by
            // 8.25 pixels for an icon 66 wide.
            characterDrop = m / 8.0f;
            icon.addTriangle (square.getCentreX(), square.getY(), square.getRight(), square.getBottom(),
                              square.getX(), square.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            // Whatever is neither a warning nor an information alert is drawn as a question.
            const bool info = type == juce::MessageBoxIconType::InfoIcon;
            colour = juce::Colour (info ? 0xff0f79fcu : 0xffffd264u);
            character = info ? "i" : "?";
            icon.addEllipse (square);
        }

        // The character's outline joins the shape under the even-odd rule, so it is cut out.
        juce::GlyphArrangement glyphs;
        // The character is fitted into the icon's own square at nine tenths of its height. It is
        // fitted on one line, and the drop moves its box without changing the box's size.
        glyphs.addFittedText (boldFont.withHeight (0.9f * m), character, square.getX(), square.getY() + characterDrop,
                              m, m, juce::Justification::centred, 1);
        // Appends the outline to the path that already holds the triangle or ellipse. Both must be
        // in one path for the winding rule on the next line to leave a hole, through which the
        // background shows.
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);
        iconSpace = alertIconSpace;
    }

    g.setColour (alertWindow.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpace).toFloat());

    g.setColour (alertWindow.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alertWindow.getWidth(), alertWindow.getHeight());
}

int BaseLookAndFeel::getAlertBoxWindowFlags()
{
    // Asks only for a shadow. No title bar or resizable border is requested, as drawAlertBox draws
    // the outline itself.
    return juce::ComponentPeer::windowHasDropShadow;
}

// Returns one width per button, in the order of the buttons, each measured at the height from
// getAlertWindowButtonHeight so that width and height belong together.
juce::Array<int> BaseLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&,
                                                           const juce::Array<juce::TextButton*>& textButton)
{
    const auto height = getAlertWindowButtonHeight();
    juce::Array<int> widths;
    for (auto* button : textButton)
        widths.add (getTextButtonWidthToFitText (*button, height));
    return widths;
}

int BaseLookAndFeel::getAlertWindowButtonHeight()
{
    // Scales with the look-and-feel's unit: a unit of 20 gives buttons 36 high.
    return juce::roundToInt (1.8f * (float) unitHeight);
}

juce::Font BaseLookAndFeel::getAlertWindowTitleFont()
{
    const auto messageFont = getAlertWindowMessageFont();
    // Derived from the message font, so a change to that one carries over: a message height of 20
    // gives a title height of 23.
    return messageFont.withHeight (1.15f * messageFont.getHeight());
}

juce::Font BaseLookAndFeel::getAlertWindowMessageFont()
{
    return baseFont;
}

juce::Font BaseLookAndFeel::getAlertWindowFont()
{
    return baseFont;
}

//==============================================================================
void BaseLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                                bool isOpen, bool)
{
    // A chevron rather than a box: down when open, right when closed.
    const auto reduced = area.withSizeKeepingCentre (area.getWidth() - 2.0f, area.getHeight() - 2.0f);
    // Taking one pixel off each side leaves room for the stroke, and the smaller side keeps the
    // chevron square. An area of 12 by 16 gives s = 10, centred in the area.
    const auto s = juce::jmin (reduced.getWidth(), reduced.getHeight());
    const auto square = area.withSizeKeepingCentre (s, s);
    const auto l = square.getX();
    const auto t = square.getY();

    juce::Path chevron;
    if (isOpen)
    {
        // With s = 10 the open chevron runs from (0, 2.5) through (5, 7.5) to (10, 2.5), relative
        // to the square's corner.
        chevron.startNewSubPath (l, t + s / 4.0f);
        chevron.lineTo (l + s / 2.0f, t + 3.0f * s / 4.0f);
        chevron.lineTo (l + s, t + s / 4.0f);
    }
    else
    {
        // The closed chevron lies in the right half of the square: with s = 10 it goes from (5, 0)
        // through (10, 5) to (5, 10).
        chevron.startNewSubPath (l + s / 2.0f, t);
        chevron.lineTo (l + s, t + s / 2.0f);
        chevron.lineTo (l + s / 2.0f, t + s);
    }

    // The text colour at 60 percent (0x99 of 0xff). The background colour and the mouse-over flag
    // passed in have no effect on the drawing.
    g.setColour (textColour.withAlpha ((juce::uint8) 0x99));
    g.strokePath (chevron, juce::PathStrokeType (1.0f));
}

bool BaseLookAndFeel::areLinesDrawnForTreeView (juce::TreeView&)
{
    return false;
}

int BaseLookAndFeel::getTreeViewIndentSize (juce::TreeView&)
{
    return 20;
}

//==============================================================================
const juce::Drawable* BaseLookAndFeel::getDefaultFolderImage()
{
    // Parsed on the first call and then kept by this object, so callers get a pointer they must
    // not delete. If parsing gives nothing, the next call tries again, and drawFileBrowserRow
    // copes with a null picture.
    if (folderImage == nullptr)
        folderImage = createDrawableFromSvgText (folderSvg);
    return folderImage.get();
}

const juce::Drawable* BaseLookAndFeel::getDefaultDocumentFileImage()
{
    if (documentImage == nullptr)
        documentImage = createDrawableFromSvgText (documentSvg);
    return documentImage.get();
}

juce::AttributedString BaseLookAndFeel::createFileChooserHeaderText (const juce::String& title,
                                                                     const juce::String& instructions)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);

    const auto colour = findColour (juce::FileChooserDialogBox::titleTextColourId, nullptr);
    // The two line breaks belong to the title's run, so the empty line between title and
    // instructions has the height of the larger font.
    text.append (title + "\n\n", baseFont.withHeight (17.0f).boldened(), colour);
    text.append (instructions, baseFont.withHeight (14.0f), colour);
    return text;
}

void BaseLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                          const juce::String& filename, juce::Image* icon,
                                          const juce::String& fileSizeDescription,
                                          const juce::String& fileTimeDescription, bool isDirectory,
                                          bool isItemSelected, int,
                                          juce::DirectoryContentsDisplayComponent& directoryContentsDisplayComponent)
{
    // The display interface is not itself a component, though list classes usually derive from
    // both. When the cast works, colours set on the list take effect; otherwise the
    // look-and-feel's own colours are used.
    const auto* list = dynamic_cast<juce::Component*> (&directoryContentsDisplayComponent);
    auto colourOf = [this, list] (int id)
    { return list != nullptr ? list->findColour (id) : juce::LookAndFeel::findColour (id); };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    constexpr int textX = 32;
    // Centres the picture and shrinks it if it is too large, but does not enlarge a small icon,
    // which would blur it.
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;

    // A valid icon supplied for the file wins over the built-in pictures. Either is drawn in a
    // column from x = 2 to x = 30, which leaves two pixels before the text.
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4, placement, false);
    else if (const auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        image->drawWithin (g, { 2.0f, 2.0f, textX - 4.0f, (float) height - 4.0f }, placement, 1.0f);

    // A selected row keeps the ordinary text colour: the selection fill is light in every scheme.
    g.setColour (colourOf (juce::DirectoryContentsDisplayComponent::textColourId));
    // Text sizes follow the row: a row 20 high has names at 14 and, further down, size and time at
    // 10.
    g.setFont (baseFont.withHeight (0.7f * (float) height));

    if (width > 450 && ! isDirectory)
    {
        // The columns start at 70 and 80 percent of the width. In a row 500 wide the name gets 32
        // to 350, the size 350 to 392 and the time 400 to 492, with gaps of 8 after the last two.
        // Directories and narrower rows give the name all the space instead.
        const auto sizeX = juce::roundToInt (0.7f * (float) width);
        const auto dateX = juce::roundToInt (0.8f * (float) width);

        g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);

        g.setFont (baseFont.withHeight (0.5f * (float) height));
        g.setColour (juce::Colour (0xff555555));
        g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height,
                          juce::Justification::centredRight, 1);
        g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height,
                          juce::Justification::centredRight, 1);
    }
    else
    {
        g.drawFittedText (filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1);
    }
}

juce::Button* BaseLookAndFeel::createFileBrowserGoUpButton()
{
    auto* goUp = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    // The line runs from the bottom to the top, so the head points up. Its head is 100 wide and 50
    // long, on a shaft 40 thick; the button scales the picture to its own size.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath arrowImage;
    arrowImage.setFill (juce::Colours::black.withAlpha (0.4f));
    arrowImage.setPath (arrow);
    // The button makes its own copy of the drawable, so the local one may go out of scope here.
    // The button itself is handed to the caller to own.
    goUp->setImages (&arrowImage);
    return goUp;
}

// Places the parts from top to bottom, with y as the running position. Each part may be null and
// is then skipped; the path box and go-up button keep their row even so, while a missing list lets
// the filename box move up directly below that row.
void BaseLookAndFeel::layoutFileBrowserComponent (
        juce::FileBrowserComponent& fileBrowserComponent,
        juce::DirectoryContentsDisplayComponent* directoryContentsDisplayComponent,
        juce::FilePreviewComponent* filePreviewComponent, juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox,
        juce::Button* goUpButton)
{
    constexpr int margin = 8;
    constexpr int controlsHeight = 22;
    constexpr int upButtonWidth = 50;
    // The filename row with 4 pixels above it and 4 below.
    constexpr int bottomSectionHeight = controlsHeight + 8;

    auto w = fileBrowserComponent.getWidth() - 2 * margin;

    if (filePreviewComponent != nullptr)
    {
        // The preview takes the right third over the full height, and w shrinks so that everything
        // placed later stays clear of it. For a browser 600 wide, w is 584, the preview covers 398
        // to 592, and 386 remain for the rest.
        const auto previewWidth = w / 3;
        filePreviewComponent->setBounds (margin + w - previewWidth, 0, previewWidth, fileBrowserComponent.getHeight());
        w -= previewWidth + 4;
    }

    int y = 4;
    // The box stops 6 pixels short of the button. With w = 386 it covers 8 to 338 and the button
    // 344 to 394.
    if (currentPathBox != nullptr)
        currentPathBox->setBounds (margin, y, w - upButtonWidth - 6, controlsHeight);
    if (goUpButton != nullptr)
        goUpButton->setBounds (margin + w - upButtonWidth, y, upButtonWidth, controlsHeight);
    y += controlsHeight + 4;

    if (auto* list = dynamic_cast<juce::Component*> (directoryContentsDisplayComponent))
    {
        // The list takes what is left between the two rows. In a browser 400 high it starts at 30
        // and is 340 high, and the filename box then covers 374 to 396.
        list->setBounds (margin, y, w, fileBrowserComponent.getHeight() - y - bottomSectionHeight);
        y = list->getBottom() + 4;
    }

    if (filenameBox != nullptr)
        filenameBox->setBounds (margin + 50, y, w - 50, controlsHeight);
}

//==============================================================================
void BaseLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                  const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    // The half-pixel inset puts the one-pixel outline on whole pixels. The limit area is the body
    // joined with the tip, so the arrow has room to reach the tip. Its base shrinks with small
    // bodies: one of 100 by 30 gets min (15, 20, 6) = 6.
    bubble.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f,
                      juce::jmin (15.0f, 0.2f * body.getWidth(), 0.2f * body.getHeight()));

    g.setColour (panelColour);
    g.fillPath (bubble);
    g.setColour (frameColour);
    g.strokePath (bubble, juce::PathStrokeType (1.0f));
}

void BaseLookAndFeel::setComponentEffectForBubbleComponent (juce::BubbleComponent& bubble)
{
    // A component does not own its effect, so one object serves all bubbles, and it must stay
    // alive for as long as any of them uses it.
    if (bubble.getComponentEffect() != &dropShadow)
        bubble.setComponentEffect (&dropShadow);
}

//==============================================================================
void BaseLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    // Line thickness follows the smaller side: 1.2 for a corner of 16 by 16.
    const auto thickness = 0.075f * (float) juce::jmin (w, h);
    const auto fw = (float) w;
    const auto fh = (float) h;

    for (const auto i : { 0.0f, 0.3f, 0.6f, 0.9f })
    {
        g.setColour (juce::Colour (0xffd3d3d3));
        // Each diagonal starts and ends one pixel outside the corner so that its ends are clipped
        // cleanly. The dark line is shifted by one thickness, which makes each pair look like a
        // groove.
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i, thickness);
        g.setColour (juce::Colour (0xff555555));
        g.drawLine (fw * i + thickness, fh + 1.0f, fw + 1.0f, fh * i + thickness, thickness);
    }
}

void BaseLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& value)
{
    if (value.isEmpty())
        return;

    const juce::Rectangle<int> whole (w, h);
    const auto centre = value.subtractedFrom (whole);

    juce::Graphics::ScopedSaveState state (g);
    // Keeps both outlines out of the content area. The saved state above puts the clip region back
    // when the function returns.
    g.excludeClipRegion (centre);
    g.setColour (juce::Colour (0x50000000));
    g.drawRect (whole);
    g.setColour (juce::Colour (0x19000000));
    // One pixel outside the content, so it survives the clip. For 200 by 100 with a border of 4,
    // the content starts at (4, 4) and this line at (3, 3).
    g.drawRect (centre.expanded (1, 1));
}

void BaseLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                     juce::ResizableWindow&)
{
    // Uses the scheme's field colour for every window, whatever background colour the window
    // itself has been given.
    g.fillAll (fieldColour);
}

// Left empty, so no border is painted around the window's content.
void BaseLookAndFeel::drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                                 juce::ResizableWindow&)
{
}
} // namespace cmn
