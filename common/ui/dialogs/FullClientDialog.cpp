/*
 * Covers the client window with a modal layer and paints the dimming, shadow, bubble and title
 * around wherever the content sits. The Callback constructor drives the set-up: it parents the
 * dialog, places the content, shows everything and enters the modal state. After that the
 * content's bounds decide the layout: a drag moves the content, childBoundsChanged notices, and
 * layOutAroundContent moves the cross and rebuilds the outline. The cross, and Escape or an
 * outside click where those may close the dialog, post one command message, and
 * handleCommandMessage ends the modal state.
 */
#include "common/ui/dialogs/FullClientDialog.h"

#include "common/ui/UiServices.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/EmbeddedFonts.h"

namespace cmn
{
namespace
{
// Larger than any ordinary content, so the on-screen minimum on each side amounts to the whole
// content and a drag cannot push part of it over an edge.
constexpr int keepInside = 65536;

juce::Font boldFontNow()
{
    if (auto* laf = getAppLookAndFeel())
        return laf->boldFont;
    return EmbeddedFonts::makeFont (15.0f, true);
}
} // namespace

int FullClientDialog::titleHeightFor (const juce::Font& boldFont)
{
    // A font 15 pixels high gives a strip of 21.
    return juce::roundToInt (boldFont.getHeight() * 1.4f);
}

FullClientDialog::FullClientDialog (const juce::String& name, juce::Component* ownedContent, bool showButton,
                                    bool dismissOutside)
    : content (ownedContent != nullptr ? ownedContent : new juce::Component()),
      showDismissButton (showButton),
      dismissOnClickOutside (dismissOutside)
{
    setName (name);
    constrainer.setSizeLimits (0, 0, 0x3fffffff, 0x3fffffff);
    constrainer.setMinimumOnscreenAmounts (keepInside, keepInside, keepInside, keepInside);
    // The client window must stay visible through the half-transparent dimming layer.
    setOpaque (false);
    // Worked out once; the shadow, outline, cross and grab area all use this stored height.
    titleHeight = titleHeightFor (boldFontNow());

    dismissButton = std::make_unique<SvgDrawableButton> (CallOutDialog::crossIconResource, juce::DrawableButton::ImageFitted, false,
                                                         0.3f, 1.0f);
    dismissButton->setTooltip (TRANS ("Dismiss"));
    dismissButton->addListener (this);
    // A click on the cross must not take the keyboard focus from the content.
    dismissButton->setWantsKeyboardFocus (false);
    addChildComponent (*dismissButton);
    dismissButton->setVisible (showDismissButton);

    content->setVisible (true);
    addAndMakeVisible (*content);
}

FullClientDialog::~FullClientDialog()
{
    // Hidden and detached first, because painting and layout use the content and the cross without
    // null checks.
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    shadowImage = {};
    outline.clear();
    dismissButton.reset();
    content.reset();
}

//==============================================================================
FullClientDialog::Callback::Callback (const juce::String& name, juce::Component* content, bool showDismissButton,
                                      bool dismissOnClickOutside, juce::Component& clientWindow)
    : dialog (name, content, showDismissButton, dismissOnClickOutside)
{
    // Added invisible, so nothing is painted until the content has been placed.
    clientWindow.addChildComponent (dialog);
    dialog.setBounds (clientWindow.getLocalBounds());

    auto& shown = *dialog.content;
    shown.setBounds (dialog.getLocalBounds().withSizeKeepingCentre (shown.getWidth(), shown.getHeight()));
    dialog.keepContentClearOfCorner();

    dialog.setAlwaysOnTop (true);
    dialog.setVisible (true);
    // Comes after setVisible, since a component that is not showing cannot take the keyboard
    // focus.
    shown.grabKeyboardFocus();
    dialog.setBounds (clientWindow.getLocalBounds());

    // The last argument tells the manager not to delete the dialog itself: it is a member of this
    // callback and goes when the manager deletes the callback.
    dialog.enterModalState (true, this, false);
}

//==============================================================================
void FullClientDialog::keepContentClearOfCorner()
{
    // Content larger than the window gets a negative position when centred: 500 pixels in a 400
    // pixel dialog start at -50 and are moved to 20, so the overflow falls at the right or bottom.
    const auto position = content->getPosition();
    const juce::Point<int> kept (juce::jmax (position.x, contentMargin), juce::jmax (position.y, contentMargin));
    if (kept != position)
        content->setTopLeftPosition (kept);
}

void FullClientDialog::updateShadowSize()
{
    // 20 pixels extra on each side: content of 300 x 200 under a strip of 21 needs an image of 340
    // x 261. The image is dropped only when this size changes, so dragging reuses it.
    const juce::Point<int> wanted (content->getWidth() + 40, content->getHeight() + titleHeight + 40);
    if (wanted != shadowSize)
    {
        shadowSize = wanted;
        shadowImage = {};
    }
}

void FullClientDialog::layOutAroundContent()
{
    updateShadowSize();

    const int cw = juce::jmax (0, content->getWidth());
    const int bw = juce::roundToInt ((float) titleHeight * 1.8f);
    // The cross ends flush with the content's right edge; a strip of 21 makes it 38 wide. Content
    // narrower than that has the cross start at its left edge instead.
    dismissButton->setBounds (content->getX() + cw - juce::jmin (cw, bw), content->getY() - titleHeight,
                              juce::jmax (0, bw),
                              juce::jmin (juce::jmax (0, content->getHeight() + titleHeight), titleHeight));
    repaint();

    outline.clear();
    outline.addRoundedRectangle ((float) content->getX() - CallOutDialog::bodyMargin,
                                 (float) (content->getY() - titleHeight) - CallOutDialog::bodyMargin,
                                 juce::jmax (0.0f, (float) content->getWidth() + 2.0f * CallOutDialog::bodyMargin),
                                 juce::jmax (0.0f, (float) (titleHeight + content->getHeight()) + 2.0f * CallOutDialog::bodyMargin),
                                 CallOutDialog::cornerSize, CallOutDialog::cornerSize, true, true, true, true);
}

void FullClientDialog::resized()
{
    if (getBounds() != lastBounds)
    {
        lastBounds = getLocalBounds();
        // Centring keeps the content's size but discards a position the user dragged it to.
        content->setBounds (getLocalBounds().withSizeKeepingCentre (content->getWidth(), content->getHeight()));
        keepContentClearOfCorner();
    }
    repaint();
    // Called directly too, because childBoundsChanged does not run when the content stays where it
    // was.
    layOutAroundContent();
}

void FullClientDialog::childBoundsChanged (juce::Component* child)
{
    // The layout moves the cross, which is also a child and reports here; reacting to it would
    // start the layout again from inside itself.
    if (child != content.get())
        return;
    keepContentClearOfCorner();
    layOutAroundContent();
}

//==============================================================================
void FullClientDialog::paint (juce::Graphics& g)
{
    auto* laf = getAppLookAndFeel();
    const auto shadow = laf != nullptr ? laf->shadowColour : juce::Colour (0x80000000);
    const auto panel = laf != nullptr ? laf->panelColour : juce::Colour (0xfff2f2f2);
    const auto frame = laf != nullptr ? laf->frameColour : juce::Colour (0xffc2c2c2);
    const auto text = laf != nullptr ? laf->textColour : juce::Colour (0xff101010);
    const auto font = laf != nullptr ? laf->baseFont : EmbeddedFonts::makeFont (15.0f, false);

    // dimAmount only switches the layer on; its strength comes from the alpha in dimColour.
    if (dimAmount > 0.0f)
        g.fillAll (juce::Colour (dimColour));

    updateShadowSize();
    if (! shadowImage.isValid() && shadowSize.x > 0 && shadowSize.y > 0)
    {
        shadowImage = juce::Image (juce::Image::ARGB, shadowSize.x, shadowSize.y, true);
        juce::Graphics sg (shadowImage);
        juce::Path body;
        // The body starts 10 pixels inside the image and reaches 10 past the panel, which leaves
        // 10 pixels round it for the blur.
        body.addRoundedRectangle (10.0f, 10.0f, (float) content->getWidth() + 20.0f,
                                  (float) (content->getHeight() + titleHeight) + 20.0f, 12.0f);
        juce::DropShadow (shadow, 10, { 0, 2 }).drawForPath (sg, body);
    }
    if (shadowImage.isValid())
        g.drawImageAt (shadowImage, content->getX() - 20, content->getY() - titleHeight - 20);

    g.setColour (panel);
    g.fillPath (outline);

    if (titleHeight > 0)
    {
        // The title gets the space left of the cross, even when the cross is hidden. Taking the
        // smaller x keeps the width from going negative.
        const int left = juce::jmin (dismissButton->getX(), content->getX());
        const juce::Rectangle<int> titleArea (left, content->getY() - titleHeight, dismissButton->getX() - left,
                                              titleHeight);
        g.setColour (text);
        g.setFont (font);
        g.drawText (getName(), titleArea, juce::Justification::centred, true);
    }

    g.setColour (frame);
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

//==============================================================================
void FullClientDialog::mouseExit (const juce::MouseEvent&)
{
    dragging = false;
}

void FullClientDialog::mouseDown (const juce::MouseEvent& e)
{
    updateShadowSize();
    // With content of 300 x 200 at (100, 100) and a strip of 21, the grab area runs from (80, 59)
    // to (420, 320).
    const auto grabArea = content->getBounds().withTop (content->getY() - titleHeight).expanded (contentMargin);
    if (grabArea.contains (e.getPosition()))
    {
        dragger.startDraggingComponent (content.get(), e);
        dragging = true;
    }
    else if (closesOnOutsideInput())
    {
        // Posted rather than called, so this mouse handler has returned before the modal state
        // ends.
        postCommandMessage (fullClientDismissCommandId);
    }
    else
    {
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
    }
}

void FullClientDialog::mouseDrag (const juce::MouseEvent& e)
{
    // The constrainer holds the content inside the dialog; childBoundsChanged then enforces the
    // margin at the top and left.
    if (dragging)
        dragger.dragComponent (content.get(), e, &constrainer);
}

void FullClientDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

bool FullClientDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        // Escape follows the same rule as outside input, so it does not close a dialog that lacks
        // either flag. The key is consumed in both cases.
        inputAttemptWhenModal();
        return true;
    }
    return false;
}

void FullClientDialog::handleCommandMessage (int commandId)
{
    if (commandId != fullClientDismissCommandId)
        return;
    // The manager deletes the callback, and this dialog with it, later from the message loop, so
    // the object is still valid for the next call, which hides it at once.
    exitModalState (0);
    setVisible (false);
}

bool FullClientDialog::canModalEventBeSentToComponent (const juce::Component* target)
{
    // Where outside input may close the dialog, the main window's events are let through as well.
    if (closesOnOutsideInput() && isMainDocumentWindow (target))
        return true;
    return isModalPassThroughTarget (target);
}

void FullClientDialog::inputAttemptWhenModal()
{
    // Both flags are needed: a dialog without a cross stays open even if dismissOnClickOutside is
    // set, and is only brought to the front.
    if (closesOnOutsideInput())
        postCommandMessage (fullClientDismissCommandId);
    else
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
}

void FullClientDialog::buttonClicked (juce::Button* button)
{
    if (button == dismissButton.get())
        postCommandMessage (fullClientDismissCommandId);
}
} // namespace cmn
