/*
 * Shows the current preset's number, name and description in one strip and turns user input into
 * listener calls and application commands. The constructor's mode flag decides which buttons
 * exist: online mode has an edit button and read-only text, while the other mode has save,
 * previous and next buttons plus editable labels. A change in the settings object leads to a
 * deferred refresh, which formats the current cell's number and hands it to setCurrentCell. That
 * number text then drives both painting and button visibility, and resized() reads the visibility
 * to divide the width. createComponents has to run before a useful layout, because resized()
 * measures the caption texts set there.
 */
#include "ui/main/QorPresetInfoEditor.h"

#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SendMouseExit.h"
#include "engine/QorCommandId.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "ui/main/QorPopupMenus.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr int saveResource = 134;
constexpr int editResource = 1596;
constexpr int previousResource = 1626;
constexpr int nextResource = 1619;

juce::Font infoBaseFont()
{
    const auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->baseFont : juce::Font (15.0f);
}

juce::Font boldFont()
{
    const auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->boldFont : juce::Font (15.0f, juce::Font::bold);
}

// Uses the application's short name for the command so tooltips match it, and falls back to the
// translated literal when there is no application instance or the name is empty.
juce::String commandName (QorCommandId id, const char* fallback)
{
    if (auto* app = cmn::AppBase::getInstance())
    {
        const auto name = app->getCommandShortName (toCommandID (id));
        if (name.isNotEmpty())
            return name;
    }

    return TRANS (fallback);
}
} // namespace

//==============================================================================
//==============================================================================
QorPresetInfoEditor::QorPresetInfoEditor (QorDeviceManager& manager, bool online)
    : QorBaseEditor (manager), onlineMode (online), numberFont (boldFont())
{
    for (auto* l : { &titleLabel, &nameCaption, &descriptionCaption })
    {
        l->setFont (infoBaseFont());
        // The title's bounds span the whole first row, and it is added after the menu button, so
        // it lies on top of it. Letting clicks through keeps the menu button beneath reachable.
        l->setInterceptsMouseClicks (false, false);
    }

    nameLabel.setFont (infoBaseFont());
    descriptionLabel.setFont (infoBaseFont());

    // Only the buttons of the chosen mode are created; the other pointers stay null for the
    // object's lifetime. Code that touches them must test onlineMode or the pointer first.
    if (onlineMode)
    {
        editButton = std::make_unique<cmn::SvgDrawableButton> (editResource, juce::DrawableButton::ImageAboveTextLabel,
                                                               false, 0.15f, 0.8f);
    }
    else
    {
        saveButton = std::make_unique<cmn::SvgDrawableButton> (saveResource, juce::DrawableButton::ImageFitted, false,
                                                               0.15f, 1.0f);
        previousButton = std::make_unique<cmn::SvgDrawableButton> (previousResource, 80);
        nextButton = std::make_unique<cmn::SvgDrawableButton> (nextResource, 80);
        addAndMakeVisible (menuButton);
    }

    // May be null, so registration here, removal in the destructor and the change callback all
    // check it.
    settings = manager.getSettings();

    if (settings != nullptr)
        settings->addChangeListener (this);

    menuButton.addListener (this);
}

QorPresetInfoEditor::~QorPresetInfoEditor()
{
    if (settings != nullptr)
        settings->removeChangeListener (this);

    menuButton.removeListener (this);
    // Clears the weak references before the members are destroyed, so a refresh still queued by
    // changeListenerCallback finds null and does nothing.
    masterReference.clear();
}

juce::String QorPresetInfoEditor::getEditorTitle() const
{
    return TRANS ("Preset");
}

void QorPresetInfoEditor::createComponents()
{
    titleLabel.setOpaque (false);
    titleLabel.setText (getEditorTitle() + ":", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    if (onlineMode)
    {
        editButton->setButtonText (TRANS ("Edit"));
        editButton->setTooltip (TRANS ("Open for editing"));
        editButton->setWantsKeyboardFocus (false);
    }
    else
    {
        saveButton->setTooltip (commandName (QorCommandId::SaveChainAsPreset, "Save current effects chain as a preset"));
    }

    // Starts hidden because it shares the number's area; setCurrentCell shows the save button once
    // there is no number to draw.
    if (auto* box = onlineMode ? editButton.get() : saveButton.get())
    {
        box->addListener (this);
        addChildComponent (box);
    }

    if (! onlineMode)
    {
        previousButton->setTooltip (commandName (QorCommandId::PrevPreset, "Prev preset"));
        nextButton->setTooltip (commandName (QorCommandId::NextPreset, "Next preset"));

        for (auto* b : { previousButton.get(), nextButton.get() })
        {
            b->setWantsKeyboardFocus (false);
            b->addListener (this);
            addAndMakeVisible (b);
        }
    }

    nameCaption.setOpaque (false);
    nameCaption.setText (TRANS ("Name:"), juce::dontSendNotification);
    nameCaption.setEnabled (false);
    nameCaption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (nameCaption);

    descriptionCaption.setOpaque (false);
    // The trailing spaces count in the caption width measured by resized(), so they widen the
    // caption column.
    descriptionCaption.setText (TRANS ("Description:") + "  ", juce::dontSendNotification);
    descriptionCaption.setJustificationType (juce::Justification::topLeft);
    descriptionCaption.setEnabled (false);
    addAndMakeVisible (descriptionCaption);

    nameLabel.setOpaque (false);
    nameLabel.setFont (boldFont());
    nameLabel.setInputLimit (maxPresetNameLength, {});
    nameLabel.setJustificationType (juce::Justification::centredLeft);

    descriptionLabel.setOpaque (false);
    descriptionLabel.setFont (infoBaseFont());
    descriptionLabel.setInputLimit (maxDescriptionLength, {});
    descriptionLabel.setJustificationType (juce::Justification::topLeft);
    descriptionLabel.setMinimumHorizontalScale (1.0f);

    for (auto* l : { &nameLabel, &descriptionLabel })
    {
        // A single click starts editing, a double click does not, and losing focus keeps the typed
        // text instead of discarding it.
        l->setEditable (! onlineMode, false, false);
        l->setWantsKeyboardFocus (! onlineMode);
        addAndMakeVisible (l);
        l->addListener (this);
    }
}

// Empty text means there is no number to show: the title and the previous and next buttons
// disappear and the save button takes over the box. With text it is the other way round. The step
// buttons are disabled at the ends, so with 10 cells, cell 0 disables previous and cell 9 disables
// next.
void QorPresetInfoEditor::setCurrentCell (int cell, const juce::String& text)
{
    numberText = text;
    titleLabel.setVisible (text.isNotEmpty());

    if (! onlineMode)
    {
        const auto saveWasVisible = saveButton->isVisible();
        saveButton->setVisible (text.isEmpty());
        previousButton->setVisible (text.isNotEmpty());
        nextButton->setVisible (text.isNotEmpty());
        previousButton->setEnabled (cell != 0);
        nextButton->setEnabled (cell < deviceManager.getNumCells() - 1);

        // The layout reserves a column for previous and next only while they are visible, so it is
        // redone just when the visibility flips.
        if (saveWasVisible != saveButton->isVisible())
            resized();
    }

    repaint();
}

// Set without notification, so filling in a name from code does not come back through
// labelTextChanged as a user edit.
void QorPresetInfoEditor::setPresetName (const juce::String& name)
{
    nameLabel.setText (name, juce::dontSendNotification);
}

void QorPresetInfoEditor::setPresetDescription (const juce::String& text)
{
    descriptionLabel.setText (text, juce::dontSendNotification);
    descriptionLabel.setTooltip (text);
}

// Returns an empty string when the device is closed or missing, or when the cell lies outside 0 to
// numUserCells - 1. setCurrentCell treats that empty result as "no number".
juce::String QorPresetInfoEditor::currentNumberText (const QorDeviceManager& manager)
{
    if (! manager.isDeviceOpen())
        return {};

    const auto device = manager.getDevice();
    const auto cell = manager.getCurrentCell();

    if (device == nullptr || cell < 0 || cell >= QorDevice::numUserCells)
        return {};

    const auto* presets = device->getPresetManager();
    return QorPresetManager::formatPresetNumber (cell, presets != nullptr ? presets->getBankLetterNumbering() : 1);
}

// Tries font scales from 0.75 down to 0.475 in steps of 0.025 and takes the first at which "DDD"
// fits the box width less 8 pixels. For a 68 by 52 box the first try is a height of 50 * 0.75 =
// 37.5 against a limit of 60 pixels. Measuring a fixed sample keeps the size the same from one
// preset number to the next.
float QorPresetInfoEditor::chooseNumberScale (const juce::Font& bold, int boxWidth, int boxHeight)
{
    for (int step = 0; step <= 11; ++step)
    {
        const auto k = 0.75f - 0.025f * (float) step;
        const auto width = std::ceil (bold.withHeight ((float) (boxHeight - 2) * k).getStringWidthFloat ("DDD"));

        if (width <= (float) (boxWidth - 8))
            return k;
    }

    // Equals the last scale tried, so text that is still too wide is drawn at the smallest size
    // and shortened by paint().
    return 0.475f;
}

void QorPresetInfoEditor::showPresetMenu (bool scratchCell)
{
    QorPopupMenus::showPresetPopupMenu (scratchCell, nullptr, true, true, this);
}

void QorPresetInfoEditor::paint (juce::Graphics& g)
{
    QorBaseEditor::paint (g);

    if (numberText.isEmpty())
        return;

    const auto* lf = cmn::getAppLookAndFeel();
    g.setColour ((lf != nullptr ? lf->textColour : juce::Colours::white).withAlpha ((juce::uint8) 0xCC));
    g.setFont (numberFont);

    // Bottom alignment keeps the number clear of the title, which occupies the top row of the same
    // box.
    const auto box = juce::Rectangle<int> (numberBox.getX() + 2, numberBox.getY() + 1,
                                           juce::jmax (0, numberBox.getWidth() - 4),
                                           juce::jmax (0, numberBox.getHeight() - 2));
    g.drawText (numberText, box, juce::Justification::bottomLeft, true);
}

// Lays out from left to right: number box, optional step buttons, captions, then text fields. The
// cursor is the next free x and remaining is the width left, so each column must advance both by
// the same amount. Widths are capped by what remains, which lets a narrow strip shrink its
// columns.
void QorPresetInfoEditor::resized()
{
    const auto gap = getPanelGap();
    const auto bar = getBarHeight();
    const auto W = getWidth(), H = getHeight();

    const auto w = juce::jmax (W - 4 * gap, 0);
    const auto x0 = 2 * gap;
    const auto h = juce::jmax (H - 2 * gap, 0);
    const auto y0 = gap;

    titleLabel.setBounds (x0, y0, w, juce::jmin (h, bar));

    // With bar 20 and gap 4 the box is 68 wide and 20 + 32 = 52 high, the same height as the name
    // row plus the description area.
    const auto bw = 3 * bar + 2 * gap;
    const auto bh = bar + roundHalfEven (1.6f * (float) bar);

    // With no room inside the margins, the previous box and font are kept.
    if (W - 4 * gap > 0 && H - 2 * gap > 0)
    {
        numberBox = { x0, y0, bw, bh };
        numberFont = boldFont().withHeight ((float) (bh - 2) * chooseNumberScale (boldFont(), bw, bh));
    }

    if (auto* box = onlineMode ? editButton.get() : saveButton.get())
    {
        const auto m = bw / 8;
        box->setBounds (numberBox.getX() + m, numberBox.getY() + m, juce::jmax (bw - 2 * m, 0),
                        juce::jmax (bh - 2 * m, 0));
    }

    auto cursor = x0 + juce::jmin (bw, w);
    auto remaining = w - juce::jmin (bw, w);

    if (previousButton != nullptr && nextButton != nullptr && previousButton->isVisible() && nextButton->isVisible())
    {
        // Each button takes about 40% of the box height, and v is a third of the spare height. For
        // bh 52 and h 52, t is 21 and v is (52 - 42) / 3 = 3.
        const auto t = roundHalfEven ((float) bh * 0.8f * 0.5f);
        const auto c = juce::jmin (remaining, t);
        const auto v = (h - 2 * t) / 3;
        const auto top = y0 + juce::jmin (h, v);
        const auto r = h - juce::jmin (h, v);
        const auto p = juce::jmin (r, t);
        previousButton->setBounds (cursor, top, c, p);

        // Holds back v at the bottom and aligns the next button to the end of what is left, so the
        // rounding remainder falls between the buttons. In the same example, with y0 at 4,
        // previous covers 7 to 28 and next covers 32 to 53.
        const auto L = r - p - juce::jmin (v, r - p);
        const auto q = juce::jmin (L, t);
        nextButton->setBounds (cursor, top + p + L - q, c, q);

        const auto space = juce::jmin (remaining - c, bar / 3);
        cursor += c + space;
        remaining -= c + space;
    }

    const auto font = infoBaseFont();
    const auto captionsWidth = juce::jmax (std::ceil (font.getStringWidthFloat (nameCaption.getText())),
                                           std::ceil (font.getStringWidthFloat (descriptionCaption.getText())));
    const auto cw = juce::jmin (remaining, cmn::getLookAndFeelUnitWidth() + (int) captionsWidth);
    const auto rh = juce::jmin (h, bar);
    const auto d = remaining - cw;
    const auto lead = juce::jmin (d, gap);

    nameCaption.setBounds (cursor, y0, cw, rh);
    // The menu button's slot is taken from the name row in both modes, though the button is only
    // added outside online mode. The description below runs on under it to the right edge.
    const auto s = juce::jmin (d - lead, rh);
    menuButton.setBounds (cursor + remaining - s, y0, s, rh);
    const auto nameX = cursor + cw + lead;
    nameLabel.setBounds (nameX, y0, juce::jmax (0, cursor + remaining - s - gap - nameX), rh);

    descriptionCaption.setBounds (cursor, y0 + rh, cw, juce::jmin (h - rh, bar));
    descriptionLabel.setBounds (nameX, y0 + rh, d - lead, juce::jmax (roundHalfEven (1.6f * (float) bar), 0));
}

void QorPresetInfoEditor::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel && label != &descriptionLabel)
        return;

    // Suppression silences only the listeners; the edit message below is still sent.
    if (! notificationsSuppressed)
    {
        const auto text = label->getText();

        if (label == &nameLabel)
            listeners.call ([&text] (Listener& l) { l.presetNameChanged (text); });
        else
            listeners.call ([&text] (Listener& l) { l.presetDescriptionChanged (text); });
    }

    sendEditMessage();
}

void QorPresetInfoEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (settings == nullptr || source != settings)
        return;

    // The refresh runs later on the message thread, when this editor may already be gone, hence
    // the weak reference. The cell is read at that point, so the strip shows the state at refresh
    // time and not at the time of the broadcast.
    juce::WeakReference<QorPresetInfoEditor> weakThis (this);
    juce::MessageManager::callAsync (
        [weakThis]
        {
            if (auto* strip = weakThis.get())
                strip->setCurrentCell (strip->deviceManager.getCurrentCell(), currentNumberText (strip->deviceManager));
        });
}

void QorPresetInfoEditor::buttonClicked (juce::Button* button)
{
    // Sends the button its mouse exit first, then posts the command instead of performing it
    // inside the click handler.
    const auto post = [button] (QorCommandId command)
    {
        cmn::sendMouseExit (button);
        cmn::postAppCommand (toCommandID (command));
    };

    // Buttons the current mode lacks are null here and cannot match the clicked button, so no mode
    // check is needed.
    if (button == saveButton.get())
        post (QorCommandId::SaveChainAsPreset);
    else if (button == previousButton.get())
        post (QorCommandId::PrevPreset);
    else if (button == nextButton.get())
        post (QorCommandId::NextPreset);
    else if (button == &menuButton)
        QorPopupMenus::showPresetPopupMenu (readCurrentCell() == QorDevice::scratchCell, &menuButton, true, true, this);
}
} // namespace qor
