/*
 * Builds the frame shared by the tool pages and keeps its controls in step with one started flag.
 * Clicks and transport keys go to the page's startClicked and stopClicked; the page later reports
 * the real state through setStarted, which swaps the controls, runs the page's hook and posts a
 * notification. Layout measures its metrics lazily, with a buttonSize of 0 meaning "measure
 * again", then places header and level panels and leaves the rest to layoutBody. A derived page
 * must call forceStartedState once, or neither set of controls shows.
 */
#include "ui/tools/QorToolsEditor.h"

#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/tools/QorPaintHelpers.h"

#include <cmath>

namespace qor
{
namespace
{

std::unique_ptr<cmn::AppLabel> makeLabel (const juce::String& text, const juce::Font& font)
{
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    label->setFont (font);
    label->setJustificationType (juce::Justification::centred);
    // Clicks on a caption pass through to the page behind it.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

juce::Font baseFontOf (const cmn::BaseLookAndFeel* lf)
{
    return lf != nullptr ? lf->baseFont : juce::Font (15.0f);
}

juce::KeyPressMappingSet* applicationKeyMappings()
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getCommandManager().getKeyMappings() : nullptr;
}
} // namespace

QorToolsEditor::QorToolsEditor (Services servicesToUse, bool isRecordingTool)
    : services (std::move (servicesToUse)), recordingTool (isRecordingTool)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // The texts are translated once, here, and reused for every later tooltip. They carry no keys
    // yet: getShortcutText is pure virtual and cannot be called while this constructor runs.
    startLabelText = TRANS ("Start");
    startTooltip = TRANS (recordingTool ? "Start recording" : "Start playback");
    stopLabelText = TRANS ("Stop");
    stopTooltip = TRANS (recordingTool ? "Stop recording" : "Stop playback");

    const auto font = baseFontOf (getBaseLookAndFeel());
    const auto makeButton = [this] (int resource, const juce::String& tooltip)
    {
        auto button = std::make_unique<cmn::SvgDrawableButton> (resource, buttonOpacity);
        // Keeps the focus off the button, so that the space bar reaches the page's keyPressed.
        button->setWantsKeyboardFocus (false);
        button->setTooltip (tooltip);
        // Added hidden; setStarted decides later which button and label are shown.
        addChildComponent (*button);
        button->addListener (this);
        return button;
    };

    startLabel = makeLabel (startLabelText, font);
    addChildComponent (*startLabel);
    startButton = makeButton (recordingTool ? recordingStartResource : playbackStartResource, startTooltip);

    stopLabel = makeLabel (stopLabelText, font);
    addChildComponent (*stopLabel);
    stopButton = makeButton (stopResource, stopTooltip);

    levelLabel = makeLabel (TRANS ("Level"), font);
    addAndMakeVisible (*levelLabel);

    // computeMetrics measures these texts, so the header column is wide enough for either caption
    // and does not change width when they swap.
    headerTexts = { startLabelText, stopLabelText };

    if (services.transport != nullptr)
        services.transport->addListener (this);
    keyMappings = applicationKeyMappings();
    if (keyMappings != nullptr)
        keyMappings->addChangeListener (this);
}

QorToolsEditor::~QorToolsEditor()
{
    // The mappings are held as a plain pointer, so the command manager has to outlive its pages.
    // The transport is held by a shared pointer and is certain to exist here.
    if (keyMappings != nullptr)
        keyMappings->removeChangeListener (this);
    if (services.transport != nullptr)
        services.transport->removeListener (this);
    startButton->removeListener (this);
    stopButton->removeListener (this);
}

juce::Button& QorToolsEditor::getStartButton() noexcept { return *startButton; }
juce::Button& QorToolsEditor::getStopButton() noexcept { return *stopButton; }
juce::Label& QorToolsEditor::getStartLabel() noexcept { return *startLabel; }
juce::Label& QorToolsEditor::getStopLabel() noexcept { return *stopLabel; }
juce::Label& QorToolsEditor::getLevelLabel() noexcept { return *levelLabel; }

cmn::BaseLookAndFeel* QorToolsEditor::getBaseLookAndFeel() const
{
    // A look-and-feel set on the page or a parent wins if it is of the program's type. Callers
    // must handle null and have their own fallbacks for it.
    if (auto* own = dynamic_cast<cmn::BaseLookAndFeel*> (&getLookAndFeel()))
        return own;
    return cmn::getAppLookAndFeel();
}

void QorToolsEditor::addHeaderText (const juce::String& text)
{
    headerTexts.add (text);
    // Only marks the metrics as stale. No layout is started, so a page that adds a text after it
    // was laid out has to call resized() itself.
    buttonSize = 0;
}

//==============================================================================
void QorToolsEditor::setStarted (bool shouldBeStarted)
{
    if (shouldBeStarted == started.load())
        return;
    started.exchange (shouldBeStarted);

    startLabel->setVisible (! shouldBeStarted);
    startButton->setVisible (! shouldBeStarted);
    stopLabel->setVisible (shouldBeStarted);
    stopButton->setVisible (shouldBeStarted);

    // The hook runs at once, with the flag and the controls already switched, whereas listeners
    // are told later from the message loop.
    startedStateChanged();
    notifyListenerAboutChangeState();
}

void QorToolsEditor::forceStartedState (bool shouldBeStarted)
{
    // Storing the opposite value first gets past the early return in setStarted, so the controls,
    // the hook and the notification all run even when the state was already right.
    started.store (! shouldBeStarted);
    setStarted (shouldBeStarted);
}

void QorToolsEditor::notifyListenerAboutChangeState()
{
    // The safe pointer drops the call if the page is deleted before it is delivered. Listeners
    // receive the page and not the state, so after a quick start and stop they are called twice
    // and both times find it stopped.
    juce::Component::SafePointer<QorToolsEditor> page (this);
    juce::MessageManager::callAsync ([page]
    {
        if (auto* p = page.getComponent())
            p->listeners.call ([p] (Listener& l) { l.toolsEditorStateChanged (p); });
    });
}

//==============================================================================
void QorToolsEditor::buttonClicked (juce::Button* button)
{
    if (button == startButton.get())
        startClicked();
    else if (button == stopButton.get())
        stopClicked();
}

void QorToolsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Compared by address, so a page that listens to further broadcasters does not renew its
    // tooltips for them.
    if (source != nullptr && source == keyMappings)
        updateButtonTooltips();
}

void QorToolsEditor::updateButtonTooltips()
{
    const auto keys = getShortcutText();
    if (keys.isEmpty())
    {
        // A key taken off the command must not linger in the tooltip.
        startButton->setTooltip (startTooltip);
        stopButton->setTooltip (stopTooltip);
        return;
    }
    startButton->setTooltip (startTooltip + " [" + keys + "]");
    stopButton->setTooltip (stopTooltip + " [" + keys + "]");
}

bool QorToolsEditor::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is compared, so modifiers held with the key make no difference.
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::playKey)
    {
        if (isStarted())
            stopClicked();
        else
            startClicked();
        return true;
    }
    if (code == juce::KeyPress::stopKey)
    {
        // While stopped, the key is left unused so that another component can handle it.
        if (! isStarted())
            return false;
        stopClicked();
        return true;
    }
    if (code == juce::KeyPress::fastForwardKey)
        fastForwardKeyPressed();
    else if (code == juce::KeyPress::rewindKey)
        rewindKeyPressed();
    // Fast forward and rewind also end here: the page reacts to them but does not consume them, so
    // the key press travels on.
    return false;
}

//==============================================================================
void QorToolsEditor::computeMetrics()
{
    auto* lf = getBaseLookAndFeel();
    const auto u = lf != nullptr ? lf->unitHeight : cmn::getLookAndFeelUnitHeight();

    rowHeight = roundEven (1.2f * (float) u);
    buttonSize = roundEven (0.03333f * (float) u + (float) roundEven (1.7f * (float) u));
    tallRow = roundEven (1.7f * (float) u);
    // The remaining sizes derive from buttonSize in whole numbers: 34 gives margins of 8 and a
    // wide button of 45.
    innerMarginX = innerMarginY = buttonSize / 4;
    cornerSize = roundEven ((float) u / 3.3f);
    wideButton = 4 * buttonSize / 3;

    const auto font = baseFontOf (lf);
    // Starting from buttonSize gives short or missing texts a minimum width. With buttonSize 34
    // and a widest text of 60, headerTextWidth is 94; with texts narrower than 34 it is 68.
    auto widest = buttonSize;
    for (const auto& text : headerTexts)
        widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (text)));
    headerTextWidth = widest + buttonSize;
}

void QorToolsEditor::lookAndFeelChanged()
{
    // Fonts and units may differ now, so the metrics are discarded before resized() measures them
    // again. That call reaches the page's layoutBody, so the page must be ready for it.
    buttonSize = 0;
    const auto font = baseFontOf (getBaseLookAndFeel());
    for (auto* label : { startLabel.get(), stopLabel.get(), levelLabel.get() })
        if (label != nullptr)
            label->setFont (font);
    resized();
}

void QorToolsEditor::resized()
{
    if (buttonSize <= 0)
        computeMetrics();

    auto* lf = getBaseLookAndFeel();
    const auto unitW = lf != nullptr ? lf->unitWidth : cmn::getLookAndFeelUnitWidth();
    const auto unitH = lf != nullptr ? lf->unitHeight : cmn::getLookAndFeelUnitHeight();
    const auto sideMargin = roundEven (0.75f * (float) unitW);
    const auto topMargin = roundEven (0.1f * (float) unitH);

    juce::Rectangle<int> area (sideMargin, topMargin, juce::jmax (0, getWidth() - 2 * sideMargin),
                               juce::jmax (0, getHeight() - 2 * topMargin));

    // Each slice is limited to what is left, so on a narrow page the header is served first, then
    // the level panel, and the body may end up empty. With buttonSize 34 and headerTextWidth 94
    // the header is 128 wide, or 112 inside its margins.
    headerPanel = area.removeFromLeft (juce::jmin (area.getWidth(), buttonSize + headerTextWidth));
    auto header = headerPanel.reduced (innerMarginX, innerMarginY);
    const auto titleRow = header.removeFromTop (juce::jmin (header.getHeight(), rowHeight));
    // Start and stop controls share the same places, which works because setStarted shows only one
    // pair at a time.
    startLabel->setBounds (titleRow);
    stopLabel->setBounds (titleRow);
    const auto buttonRow = header.removeFromTop (juce::jmin (header.getHeight(), buttonSize));
    const auto side = juce::jmax (0, buttonSize);
    // Centres the button in its row: a row 112 wide and a side of 34 give an offset of 39.
    const juce::Rectangle<int> buttonArea (buttonRow.getX() + juce::jmin (buttonRow.getWidth(), (buttonRow.getWidth() - side) / 2),
                                           buttonRow.getY(), juce::jmin (side, buttonRow.getWidth()), buttonRow.getHeight());
    startButton->setBounds (buttonArea);
    stopButton->setBounds (buttonArea);
    auto headerRest = header;

    levelPanel = area.removeFromLeft (juce::jmin (area.getWidth(), roundEven (8.0f * (float) unitW)));
    auto level = levelPanel.reduced (innerMarginX, innerMarginY);
    levelLabel->setBounds (level.removeFromTop (juce::jmin (level.getHeight(), rowHeight)));
    auto levelRest = level;
    auto body = area;

    // The three rectangles are local copies, so the page can cut pieces off them freely without
    // moving the painted panels.
    layoutBody (headerRest, levelRest, body);
}

void QorToolsEditor::paint (juce::Graphics& g)
{
    auto* lf = getBaseLookAndFeel();
    const auto panel = lf != nullptr ? lf->panelColour : findColour (juce::ResizableWindow::backgroundColourId);
    // The constructor declares the page opaque, so nothing behind it is drawn and the whole area
    // has to be filled here.
    g.fillAll (panel);

    for (const auto& r : { headerPanel, levelPanel })
    {
        // Panels are empty before the first layout and on a page too narrow for them; no frame or
        // corner images are drawn then.
        if (r.getWidth() <= 0 || r.getHeight() <= 0)
            continue;
        g.setColour (panel);
        g.fillRect (r);
        QorBaseEditor::drawFrame (g, r);
        drawPanelCornerImages (g, r.toFloat());
    }
}
} // namespace qor
