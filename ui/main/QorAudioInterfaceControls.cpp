// The centre editor's parts that face the audio set-up rather than the effects: the warning
// bubble that asks for an audio interface and its About message, the input route menu and the
// "MIDI" button.
#include "ui/main/QorPresetEffectsEditor.h"

#include "common/app/AppBase.h"
#include "common/app/BackgroundJobManager.h"
#include "common/app/SystemOpener.h"
#include "common/core/NetworkProbes.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDeviceManager.h"

#include <cmath>

namespace qor
{
namespace
{
juce::Font defaultBaseFont()
{
    const auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->baseFont : juce::Font();
}

/** The routes in menu order: the menu id is the device manager's input mode + 1. */
const char* const inputRouteTexts[] = { "L:R->L:R", "L->L:R", "R->L:R" };
} // namespace

//==============================================================================
QorPresetEffectsEditor::ConnectAudioInterfaceWarning::ConnectAudioInterfaceWarning()
{
    // Four unit heights of text plus the fixed margins make the size. At 20 units the text area is
    // 80 high and the component 98. textArea is set before setSize, because setSize calls
    // resized(), which builds the bubble from it.
    const int u = cmn::getLookAndFeelUnitHeight();
    textArea = { 24, 6, 200, 4 * u };
    setSize (236, 4 * u + 18);
    setOpaque (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool QorPresetEffectsEditor::ConnectAudioInterfaceWarning::hitTest (int x, int y)
{
    // Clicks count within the bubble and its arrow. The rest of the rectangle, where the shadow
    // falls, lets them through to whatever lies behind.
    return bubble.contains ((float) x, (float) y);
}

void QorPresetEffectsEditor::ConnectAudioInterfaceWarning::mouseDown (const juce::MouseEvent&)
{
    AboutAudioInterfaceMessage::show();
}

void QorPresetEffectsEditor::ConnectAudioInterfaceWarning::resized()
{
    // The shadow image matches one size and one path, so it is dropped here and paint() makes it
    // again when next needed.
    repaint();
    shadowCache = {};
    // The arrow points left, at the input column the warning is placed beside.
    bubble.clear();
    // addBubble appends to the path, so without the clear above an old outline would remain.
    // Expanding by 4.5 puts the body's left edge at 19.5 and its top at 1.5. The tip at x = 0
    // therefore lies outside the body, and 7.5 pixels stay free on the right and below for the
    // shadow.
    bubble.addBubble (textArea.toFloat().expanded (4.5f), getLocalBounds().toFloat(), { 0.0f, 21.15f }, 9.0f, 9.0f);
}

void QorPresetEffectsEditor::ConnectAudioInterfaceWarning::paint (juce::Graphics& g)
{
    // The shadow's blur is the costly part: it is made once per size.
    if (shadowCache.isNull() && getWidth() > 0 && getHeight() > 0)
    {
        // The image starts out transparent, so that drawing it later adds the shadow alone and
        // leaves no filled rectangle behind the bubble.
        juce::Image shadow (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics sg (shadow);
        juce::DropShadow (juce::Colours::black, 8, { 5, 5 }).drawForPath (sg, bubble);
        shadowCache = shadow;
    }
    // The shadow goes under the fill, which hides the part of it that lies inside the bubble.
    if (shadowCache.isValid())
        g.drawImageAt (shadowCache, 0, 0);

    const auto* lf = cmn::getAppLookAndFeel();
    g.setColour (lf != nullptr ? lf->panelColour : juce::Colours::darkgrey);
    g.fillPath (bubble);

    const juce::Colour colour (textColour);
    const auto base = defaultBaseFont();
    g.setColour (colour);
    g.setFont (base.withHeight (base.getHeight() * 1.2f));
    g.drawFittedText (TRANS ("Please connect an audio interface..."), textArea, juce::Justification::centred, 2, 1.0f);
    // Stroked last, over the fill's edge. Half of the 3 pixel line falls outside the path, which
    // just fits above the body's top at 1.5.
    g.strokePath (bubble, juce::PathStrokeType (3.0f));
}

//==============================================================================
QorPresetEffectsEditor::AboutAudioInterfaceMessage::AboutAudioInterfaceMessage()
    : learnMoreButton (TRANS ("Learn more..."), {}), audioSetupButton (TRANS ("Audio I/O setup..."), {})
{
    // The width is worked out here and not in resized(), because show() sizes the message from it
    // before any layout. Both buttons share the wider text's width times 1.5, so a text 100 wide
    // gives 150.
    const auto font = defaultBaseFont();
    const int widest = juce::jmax ((int) std::ceil (font.getStringWidthFloat (learnMoreButton.getButtonText())),
                                   (int) std::ceil (font.getStringWidthFloat (audioSetupButton.getButtonText())));
    buttonWidth = juce::roundToInt (widest * 1.5);

    for (auto* button : { &learnMoreButton, &audioSetupButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    // Both close the dialog first; what they start runs after it has gone.
    learnMoreButton.onClick = [this] {
        cmn::closeEnclosingDialog (this, 0);
        openHelpPageLater();
    };
    audioSetupButton.onClick = [this] {
        cmn::closeEnclosingDialog (this, 0);
        cmn::postAppCommand (audioDevicesCommand);
    };
}

juce::String QorPresetEffectsEditor::AboutAudioInterfaceMessage::getMessageText()
{
    // The marker is part of the translation key, so it has to stay in the literal. It is removed
    // after the lookup, which also covers a translation that carries it.
    return TRANS ("Audio interface is the hardware that connects your guitar to your _TBL_computer.")
        .replace ("_TBL_", "");
}

void QorPresetEffectsEditor::AboutAudioInterfaceMessage::resized()
{
    // Worked example with u = 20, uw = 10, buttonWidth = 150 and a size of 405 x 162: the inset
    // area is 395 x 142 and each gap is (395 - 300) / 3 = 31. The buttons are 36 high at y = 116,
    // with x = 36 and x = 217.
    const int u = cmn::getLookAndFeelUnitHeight();
    const int uw = cmn::getLookAndFeelUnitWidth();
    const int mx = juce::roundToInt (uw * 0.5), my = juce::roundToInt (u * 0.5);
    const int iw = juce::jmax (0, getWidth() - 2 * mx);
    // A message narrower than its two buttons keeps them inside, from its left edge.
    const int g3 = juce::jmax (0, (iw - 2 * buttonWidth) / 3);
    const int left = juce::jmin (iw, g3);
    const int ih = juce::jmax (0, getHeight() - 2 * my);
    const int bh = juce::jmin (ih, juce::roundToInt (1.8 * u));
    const int ty = ih - bh;

    // Each width is cut to what is left of the row. With iw = 200 and buttonWidth = 150 the gaps
    // are 0, the first button gets 150 and the second the remaining 50.
    const int w1 = juce::jmin (iw - left, buttonWidth);
    learnMoreButton.setBounds (mx + left, my + ty, w1, bh);
    const int r = iw - left - w1;
    const int gap = juce::jmin (g3, r);
    audioSetupButton.setBounds (mx + left + w1 + gap, my + ty, juce::jmin (r - gap, buttonWidth), bh);
    // The text ends 1.8 unit heights above the buttons. The inner jmin keeps its height from going
    // negative when the message is low.
    textArea = { mx, my, iw, ty - juce::jmin (ty, juce::roundToInt (1.8 * u)) };
}

void QorPresetEffectsEditor::AboutAudioInterfaceMessage::paint (juce::Graphics& g)
{
    const auto* lf = cmn::getAppLookAndFeel();
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::white);
    g.setFont (defaultBaseFont());
    g.drawFittedText (getMessageText(), textArea, juce::Justification::centred, 3, 1.0f);
}

void QorPresetEffectsEditor::AboutAudioInterfaceMessage::show()
{
    // The unique_ptr frees the message if there is no app to show it. After release() below, this
    // function no longer owns it.
    auto message = std::make_unique<AboutAudioInterfaceMessage>();
    // 2.7 button widths leave room for both buttons and the three gaps around them. A button width
    // of 150 gives 405 x 162.
    int w = juce::roundToInt (message->buttonWidth * 2.7);
    int h = juce::roundToInt (w * 0.4);
    auto* app = cmn::AppBase::getInstance();
    if (app == nullptr)
        return;
    if (auto* client = app->getMainClient())
    {
        // The message may not exceed the main client, less three unit heights vertically. In a
        // very low window that difference is negative, hence the floor at 0 in setSize.
        w = juce::jmin (w, client->getWidth());
        h = juce::jmin (h, client->getHeight() - juce::roundToInt (3.0 * cmn::getLookAndFeelUnitHeight()));
    }
    message->setSize (juce::jmax (0, w), juce::jmax (0, h));
    app->showFullClientDialog (TRANS ("About Audio Interface"), message.release(), true, true);
}

bool QorPresetEffectsEditor::AboutAudioInterfaceMessage::openHelpPage (const juce::String& siteBase)
{
    // Without a base the URL would be the bare page path, so nothing is opened.
    if (siteBase.isEmpty())
        return false;
    return cmn::SystemOpener::openUrl (juce::URL (siteBase + helpPagePath));
}

// Neither lambda captures this message, so both may run after the dialog has been deleted.
void QorPresetEffectsEditor::AboutAudioInterfaceMessage::openHelpPageLater()
{
    // The site's probe may wait on the network: never on the message thread.
    auto open = [] {
        const auto base = cmn::findVendorSite();
        // Goes back to the message thread to open the page. The base is captured by value because
        // the job's local is gone by then.
        juce::MessageManager::callAsync ([base] { openHelpPage (base); });
    };
    auto* app = cmn::AppBase::getInstance();
    // Without an app or its job manager, a thread of its own runs the same job, so the caller
    // doesn't wait in either case.
    if (auto* jobs = app != nullptr ? app->getBackgroundJobManager() : nullptr)
        jobs->getPool().addJob (std::move (open));
    else
        juce::Thread::launch (std::move (open));
}

//==============================================================================
QorPresetEffectsEditor::MidiAutoAssignButton::MidiAutoAssignButton (QorPresetEffectsEditor& ownerEditor)
    : juce::TextButton ("MIDI"), owner (ownerEditor)
{
    juce::String tip;
    if (auto* app = cmn::AppBase::getInstance())
        tip = app->getCommandShortName (configureControllersCommand);
    setTooltip (tip);
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] {
        // The hover look goes before the window opens over the button.
        setState (juce::Button::buttonNormal);
        cmn::postAppCommand (configureControllersCommand);
    };
}

void QorPresetEffectsEditor::MidiAutoAssignButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto* lf = cmn::getAppLookAndFeel();
    // Without the app's look and feel the background is skipped, and the frame and text use
    // fallback colours.
    if (lf != nullptr)
        lf->drawImageButtonBackground (g, *this, false, highlighted, down);
    g.setColour (lf != nullptr ? lf->frameColour : juce::Colours::grey);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::white);
    g.setFont (defaultBaseFont());
    g.drawFittedText (getButtonText(), getLocalBounds().reduced (1), juce::Justification::centred, 1);
}

//==============================================================================
juce::PopupMenu QorPresetEffectsEditor::makeInputModeMenu() const
{
    // The tick is read from the device manager each time the menu is built. Mode 1 ticks the item
    // with id 2, "L->L:R", and a mode outside the table ticks nothing.
    const int mode = deviceManager.getInputMode();
    juce::PopupMenu menu;
    for (int i = 0; i < (int) std::size (inputRouteTexts); ++i)
        menu.addItem (i + 1, inputRouteTexts[i], true, i == mode);
    menu.addSeparator();
    menu.addItem (audioSetupMenuId, TRANS ("Audio I/O setup..."));
    return menu;
}

void QorPresetEffectsEditor::onClickInputModeSelector()
{
    // The menu returns at once and answers later. The weak reference turns the answer into a no-op
    // if the editor was deleted while the menu was open.
    juce::WeakReference<QorPresetEffectsEditor> weakThis (this);
    makeInputModeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (inputRouteButton.get()),
                                       [weakThis] (int result) {
                                           if (auto* self = weakThis.get())
                                               self->inputModeMenuResult (result);
                                       });
}

void QorPresetEffectsEditor::inputModeMenuResult (int result)
{
    // Route ids are tested first, so audioSetupMenuId must stay outside 1 to 3. Id 2 reports mode
    // 1, and a dismissed menu returns 0 and changes nothing.
    if (result >= 1 && result <= (int) std::size (inputRouteTexts))
    {
        // The choice is only reported through the hook. Nothing here sets the device manager's
        // mode.
        if (mainWindowHooks.inputModeChanged)
            mainWindowHooks.inputModeChanged (result - 1);
    }
    else if (result == audioSetupMenuId)
    {
        cmn::postAppCommand (audioDevicesCommand);
    }
}
} // namespace qor
