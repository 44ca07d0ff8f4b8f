/*
 * Shows the recorder's settings on four tabbed pages and writes changes back to the shared
 * settings object. The constructor builds the pages and controls, loads the stored values and only
 * then attaches the listeners, so loading does not count as an edit. From then on the listener
 * callbacks translate controls into settings: bit masks for the sources and the start and finish
 * actions, item ids for the combos, text for folder and template. lookAndFeelChanged measures the
 * width and ends in layoutPages, and it is also called when the naming rows appear or vanish.
 * Without settings the controls still react on screen, but nothing is stored.
 */
#include "ui/tools/QorRecorderSheet.h"

#include "common/app/TestControlNames.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorFileDialogService.h"
#include "transport/QorTransport.h"
#include "transport/recorder/QorRecorder.h"
#include "ui/tools/QorPaintHelpers.h"

#include <cmath>

namespace qor
{
namespace
{
// Source bits of the settings' "rec" value that the combo box chooses among.
constexpr int inputBits = 0xf0000;
constexpr int rhythmOutputBit = 0x1, backingOutputBit = 0x2;

/** The combo's item ids and the input and output bits each stands for (item 1: none). */
struct SourceItem
{
    int id;
    int bits;
};
// sourceItemFor must undo this table: item 3 sets 0x50000, whose 0x10000 and 0x40000 bits lead
// back to 3. Item 1 has no entry, so choosing it leaves the input bits clear.
constexpr SourceItem sourceItems[] = { { 2, 0x30000 }, { 3, 0x50000 }, { 4, 0x10000 }, { 5, 0x80000 } };

/** The sheet's rounding: single precision, halves to the even neighbour. */
int sheetRound (float value) noexcept
{
    // nearbyintf follows the current rounding mode, by default halves to even: 22.5 gives 22 and
    // 25.5 gives 26.
    return (int) std::nearbyintf (value);
}

int sourceItemFor (int rec) noexcept
{
    // 0x10000 is tested first because items 2, 3 and 4 all carry it, and the next two bits tell
    // them apart. If both of those are set, 0x20000 wins.
    if ((rec & 0x10000) != 0)
        return (rec & 0x20000) != 0 ? 2 : ((rec & 0x40000) != 0 ? 3 : 4);
    return (rec & 0x80000) != 0 ? 5 : 1;
}

void setUpLabel (cmn::AppLabel& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
}

void setUpSquareButton (cmn::SvgDrawableButton& button, const juce::String& tooltip)
{
    button.setTooltip (tooltip);
    button.drawOutline = true;
    button.setSvgResource (button.resourceIndex);
}

/** A row of the given height at y from x = left to contentWidth, clipped to the page's budget. */
juce::Rectangle<int> rowAt (int left, int right, int y, int rowH)
{
    // Past the budget the height is 0. layoutPages advances y by the height a row really got, so
    // the rows after that collapse as well.
    const auto h = juce::jlimit (0, rowH, QorRecorderSheet::pageHeightBudget - y);
    return { left, y, juce::jmax (0, right - left), h };
}
} // namespace

//==============================================================================
QorRecorderSheet::SheetPage::SheetPage (QorRecorderSheet& owner) : sheet (owner)
{
    setScrollBarsShown (true, true, false, false);
    // The viewport owns the content component and deletes it, while the controls placed inside it
    // belong to the sheet.
    setViewedComponent (new ContentComponent (owner), true);
}

void QorRecorderSheet::SheetPage::lookAndFeelChanged()
{
    juce::Viewport::lookAndFeelChanged();
    // The content looks up its colour each time it paints, so a repaint is enough to pick up a new
    // one.
    if (auto* content = getViewedComponent())
        content->repaint();
}

void QorRecorderSheet::ContentComponent::paint (juce::Graphics& g)
{
    const auto* lf = sheet.getBaseLookAndFeel();
    g.fillAll (lf != nullptr ? lf->panelColour : findColour (juce::ResizableWindow::backgroundColourId));
}

//==============================================================================
QorRecorderSheet::QorRecorderSheet (QorTransport& transportToUse)
    : cmn::AppTabbedComponent (sheetRound (1.5f * (float) cmn::getLookAndFeelUnitHeight())),
      transport (transportToUse),
      browseButton (browseResource, juce::DrawableButton::ImageOnButtonBackground, false, 0.15f, 0.75f),
      templateHelpButton (templateHelpResource, juce::DrawableButton::ImageOnButtonBackground, false, 0.15f, 0.75f)
{
    // For a unit height of 20 the tab bar is 30 deep and the accent is 30 / 8 = 3.75, rounded to
    // 4.
    const auto depth = sheetRound (1.5f * (float) cmn::getLookAndFeelUnitHeight());
    setTabBarDepth (depth);
    accentThickness = sheetRound ((float) depth / 8.0f);
    setOutline (0);
    setIndent (0);
    setOpaque (true);

    // Stays null without a recorder. The pages are built anyway, so code that uses settings has to
    // check it first.
    if (auto recorder = transport.getRecorder())
        settings = recorder->getSettings();

    for (const auto* tab : { "Recording sources", "Recording output", "On start recording", "On finish recording" })
        addPage (TRANS (tab));

    // Page 1: the sources.
    setUpLabel (effectsChainLabel, TRANS ("Effects chain"));
    // These ids must agree with sourceItems and sourceItemFor, where 1 stands for no input bits.
    for (const auto& [id, text] : { std::pair { 1, "No record" }, std::pair { 2, "Input left" }, std::pair { 3, "Input right" },
                                    std::pair { 4, "Input left & right" }, std::pair { 5, "Output channels" } })
        sourceCombo.addItem (TRANS (text), id);
    backingOutputSwitch.setButtonText (TRANS ("Backing track player output"));
    rhythmOutputSwitch.setButtonText (TRANS ("Rhythm player output"));
    for (auto* c : std::initializer_list<juce::Component*> { &effectsChainLabel, &sourceCombo, &backingOutputSwitch, &rhythmOutputSwitch })
        addControl (0, *c);

    // Page 2: the output file.
    setUpLabel (formatLabel, TRANS ("Audio format"));
    // Item ids are the format's index plus 1, because a ComboBox uses 0 for no selection.
    // setInitialValues and comboBoxChanged rely on the same offset.
    if (settings != nullptr)
        for (int i = 0; i < settings->getFormatNames().size(); ++i)
            formatCombo.addItem (settings->getFormatNames()[i], i + 1);
    setUpLabel (namingLabel, TRANS ("File naming"));
    namingCombo.addItem (TRANS ("Automatic naming"), 1);
    namingCombo.addItem (TRANS ("Ask after recording"), 2);
    setUpLabel (folderLabel, TRANS ("Recording folder"));
    setUpSquareButton (browseButton, TRANS ("Browse for folder"));
    setUpLabel (templateLabel, TRANS ("File name template "));
    setUpSquareButton (templateHelpButton, TRANS ("Template help"));
    for (auto* c : std::initializer_list<juce::Component*> { &formatLabel, &formatCombo, &namingLabel, &namingCombo, &folderLabel,
                                                             &folderEditor, &browseButton, &templateLabel, &templateEditor,
                                                             &templateHelpButton })
        addControl (1, *c);

    // Pages 3 and 4: what a start and a finish set off.
    startRhythmSwitch.setButtonText (TRANS ("Start the rhythm playback"));
    startBackingSwitch.setButtonText (TRANS ("Start the backing track playback"));
    addControl (2, startRhythmSwitch);
    addControl (2, startBackingSwitch);
    stopPlaybackSwitch.setButtonText (TRANS ("Stop any playback"));
    showHistorySwitch.setButtonText (TRANS ("Show 'Recording history' window"));
    playRecordingSwitch.setButtonText (TRANS ("Play the recorded audio"));
    openLocationSwitch.setButtonText (TRANS ("Open the recording file location"));
    copyPathSwitch.setButtonText (TRANS ("Copy the recording path to Clipboard"));
    for (auto* s : { &stopPlaybackSwitch, &showHistorySwitch, &playRecordingSwitch, &openLocationSwitch, &copyPathSwitch })
        addControl (3, *s);

    // Where the end-to-end tests aim their pointer.
    for (int i = 0; i < getNumTabs(); ++i)
        if (auto* tab = getTabbedButtonBar().getTabButton (i))
            cmn::TestControlNames::set (*tab, "recorder tab " + juce::String (i));
    const std::pair<cmn::SwitchButton*, const char*> named[] = {
        { &backingOutputSwitch, "backing-output" }, { &rhythmOutputSwitch, "rhythm-output" },
        { &startRhythmSwitch, "start-rhythm" },     { &startBackingSwitch, "start-backing" },
        { &stopPlaybackSwitch, "stop-playback" },   { &showHistorySwitch, "show-history" },
        { &playRecordingSwitch, "play-recording" }, { &openLocationSwitch, "open-location" },
        { &copyPathSwitch, "copy-path" }
    };
    for (const auto& [button, name] : named)
        cmn::TestControlNames::set (*button, "recorder switch " + juce::String (name));

    // Has to follow the format items, or there would be no item to select, and to precede the
    // listeners attached below.
    setInitialValues();

    for (auto* s : { &rhythmOutputSwitch, &backingOutputSwitch, &startRhythmSwitch, &startBackingSwitch, &stopPlaybackSwitch,
                     &showHistorySwitch, &playRecordingSwitch, &openLocationSwitch, &copyPathSwitch })
    {
        s->painter = [] (juce::Graphics& g, cmn::SwitchButton& b, bool over, bool down, bool textLeft, bool red)
        { drawImageSwitchButton (g, b, over, down, textLeft, red); };
        s->addListener (this);
    }
    browseButton.addListener (this);
    templateHelpButton.addListener (this);
    for (auto* box : { &sourceCombo, &formatCombo, &namingCombo })
        box->addListener (this);
    folderEditor.addListener (this);
    templateEditor.addListener (this);

    // Needs the tabs and controls in place, as it measures the tab names, sets the label fonts and
    // lays out the pages.
    lookAndFeelChanged();
}

QorRecorderSheet::~QorRecorderSheet()
{
    // Expires the token of a folder request that is still open, so its callback returns without
    // touching the sheet.
    folderRequest.reset();
    // The controls are members; the pages' content components hold them as children only.
    for (auto* page : pages)
        if (page != nullptr)
            if (auto* content = page->getViewedComponent())
                content->removeAllChildren();
}

void QorRecorderSheet::addPage (const juce::String& tabText)
{
    const auto* lf = getBaseLookAndFeel();
    const auto colour = lf != nullptr ? lf->panelColour : findColour (juce::ResizableWindow::backgroundColourId);
    auto* page = new SheetPage (*this);
    // Stored before addTab, while the tab count still equals the new page's index. This pointer is
    // only borrowed: the last argument of addTab makes the tab component the owner.
    pages[(size_t) getNumTabs()] = page;
    addTab (tabText, colour, page, true);
}

void QorRecorderSheet::addControl (int page, juce::Component& control)
{
    if (auto* content = getContent (page))
        content->addAndMakeVisible (control);
}

QorRecorderSheet::SheetPage* QorRecorderSheet::getPage (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) pages.size()) ? pages[(size_t) index] : nullptr;
}

// Null when the index is out of range or the page does not exist. The cast is needed because a
// viewport hands back its content as a plain Component.
QorRecorderSheet::ContentComponent* QorRecorderSheet::getContent (int index) const noexcept
{
    auto* page = getPage (index);
    return page != nullptr ? dynamic_cast<ContentComponent*> (page->getViewedComponent()) : nullptr;
}

// One table serves both loading and storing, so setInitialValues and buttonClicked agree on which
// bit of post belongs to which switch. The bits are distinct; a further switch needs an unused bit
// and a larger array.
std::array<QorRecorderSheet::PostSwitch, 7> QorRecorderSheet::getPostSwitches() noexcept
{
    return { PostSwitch { &startRhythmSwitch, 0x40 }, PostSwitch { &startBackingSwitch, 0x10 },
             PostSwitch { &stopPlaybackSwitch, 0x20 }, PostSwitch { &showHistorySwitch, 0x1 },
             PostSwitch { &playRecordingSwitch, 0x2 }, PostSwitch { &openLocationSwitch, 0x4 },
             PostSwitch { &copyPathSwitch, 0x8 } };
}

// The sheet's own look comes first, then the application's. The result can still be null, so
// callers carry fallback values.
const cmn::BaseLookAndFeel* QorRecorderSheet::getBaseLookAndFeel() const
{
    if (auto* own = dynamic_cast<const cmn::BaseLookAndFeel*> (&getLookAndFeel()))
        return own;
    return cmn::getAppLookAndFeel();
}

//==============================================================================
void QorRecorderSheet::setInitialValues()
{
    if (settings == nullptr)
    {
        // Nothing can be loaded, so the rows start visible, in line with comboBoxChanged, which
        // without settings hides them only for item 2.
        showNamingRows (true);
        return;
    }
    auto& current = settings->getCurrent();
    sourceCombo.setSelectedId (sourceItemFor (current.rec), juce::dontSendNotification);
    const auto flags = settings->getSourceFlags();
    backingOutputSwitch.setToggleState ((flags & backingOutputBit) != 0, juce::dontSendNotification);
    rhythmOutputSwitch.setToggleState ((flags & rhythmOutputBit) != 0, juce::dontSendNotification);

    const auto& names = settings->getFormatNames();
    // Names are compared without regard to case. If none matches the stored format, the combo is
    // left without a selection.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (current.format))
        {
            formatCombo.setSelectedId (i + 1, juce::dontSendNotification);
            break;
        }
    namingCombo.setSelectedId (current.naming ? 1 : 2, juce::dontSendNotification);
    // An empty folder or template shows the default in the editor only. The false argument
    // suppresses the change message, so the stored value stays empty.
    folderEditor.setText (current.folder.isEmpty() ? settings->getDefaultFolder() : current.folder, false);
    templateEditor.setText (current.fileTemplate.isEmpty() ? settings->getDefaultTemplate() : current.fileTemplate, false);
    for (const auto& post : getPostSwitches())
        post.button->setToggleState ((current.post & post.bit) != 0, juce::dontSendNotification);
    showNamingRows (current.naming);
}

// Only flips visibility. layoutPages reads it to decide which rows get space, so a new layout has
// to follow each change.
void QorRecorderSheet::showNamingRows (bool show)
{
    for (auto* c : std::initializer_list<juce::Component*> { &folderLabel, &folderEditor, &browseButton, &templateLabel,
                                                             &templateEditor, &templateHelpButton })
        c->setVisible (show);
}

void QorRecorderSheet::setControlsEnabled (bool enabled)
{
    // Goes through the pages' contents, so a control placed with addControl is covered without
    // being listed here. The tab bar is left alone, and the pages can still be looked through
    // while their controls are locked.
    for (int i = 0; i < (int) pages.size(); ++i)
        if (auto* content = getContent (i))
            for (auto* child : content->getChildren())
                child->setEnabled (enabled);
}

//==============================================================================
void QorRecorderSheet::buttonClicked (juce::Button* button)
{
    if (button == &browseButton)
    {
        chooseFolder();
        return;
    }
    if (button == &templateHelpButton)
    {
        cmn::HelpCalloutComp::showHelpCallout (templateLabel.getText(), makeTemplateHelpText(), &templateHelpButton);
        return;
    }
    // Without settings a switch still toggles on screen, but its state goes nowhere.
    if (settings == nullptr)
        return;

    for (const auto& [output, bit] : { std::pair { &rhythmOutputSwitch, rhythmOutputBit },
                                       std::pair { &backingOutputSwitch, backingOutputBit } })
        if (button == output)
        {
            // setSourceFlags turns 0 into the default sources.
            settings->setSourceFlags ((settings->getSourceFlags() & ~bit) | (output->getToggleState() ? bit : 0));
            return;
        }

    for (const auto& post : getPostSwitches())
        if (button == post.button)
        {
            auto& current = settings->getCurrent();
            // Clears this switch's bit and sets it again only if the switch is on: post 0x41 with
            // the history switch turned off becomes 0x40.
            current.post = (current.post & ~post.bit) | (post.button->getToggleState() ? post.bit : 0);
            settings->setModified();
            return;
        }
}

void QorRecorderSheet::comboBoxChanged (juce::ComboBox* box)
{
    if (settings == nullptr)
    {
        if (box == &namingCombo)
        {
            showNamingRows (namingCombo.getSelectedId() != 2);
            // Called directly for its layout pass, since showing or hiding rows changes the page's
            // height.
            lookAndFeelChanged();
        }
        return;
    }
    // A reference into the settings, so the assignments below change them in place, and each is
    // followed by setModified.
    auto& current = settings->getCurrent();
    const auto id = box->getSelectedId();
    if (box == &sourceCombo)
    {
        // The four input bits are cleared before the chosen ones are set, and the other bits
        // survive: rec 0x30002 with item 3 becomes 0x50002.
        auto rec = current.rec & ~inputBits;
        for (const auto& item : sourceItems)
            if (item.id == id)
                rec |= item.bits;
        current.rec = rec;
        settings->setModified();
    }
    else if (box == &formatCombo)
    {
        // Guards the index below, as id 0 means no selection and id 1 stands for the name at index
        // 0.
        if (id >= 1 && id <= settings->getFormatNames().size())
        {
            current.format = settings->getFormatNames()[id - 1];
            settings->setModified();
        }
    }
    else if (box == &namingCombo)
    {
        current.naming = id == 1;
        settings->setModified();
        showNamingRows (current.naming);
        lookAndFeelChanged();
    }
}

void QorRecorderSheet::textEditorTextChanged (juce::TextEditor& editor)
{
    // Reached both by typing and by the text that chooseFolder puts in, so a picked folder is
    // stored the same way as a typed one.
    if (settings == nullptr)
        return;
    if (&editor == &folderEditor)
        settings->setFolder (editor.getText());
    else if (&editor == &templateEditor)
        settings->setFileNameTemplate (editor.getText());
}

void QorRecorderSheet::chooseFolder()
{
    auto* service = QorFileDialogService::getInstalled();
    if (service == nullptr)
        return;

    QorFileDialogService::Request request;
    request.forOpening = true;
    request.title = folderLabel.getText();
    request.startFile = settings != nullptr ? settings->getRecordingFolder()
                                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    request.flags = QorFileDialogService::openMode | QorFileDialogService::canSelectDirectories;

    // A new token replaces the previous one, so a late callback from an earlier request finds its
    // own token expired. The callback keeps only a weak_ptr and a SafePointer, and neither keeps
    // the sheet alive.
    folderRequest = std::make_shared<int> (0);
    std::weak_ptr<int> token (folderRequest);
    juce::Component::SafePointer<QorRecorderSheet> sheet (this);
    service->launch (request, [sheet, token] (std::optional<cmn::FileURL> chosen)
    {
        // An empty result, or a URL that is not a local file, leaves the folder text as it was.
        if (sheet == nullptr || token.expired() || ! chosen.has_value() || ! chosen->isLocalFile())
            return;
        // Ends the request, so another call of the same callback would do nothing.
        sheet->folderRequest.reset();
        // The true argument asks for a change message, which takes the path to
        // textEditorTextChanged and from there into the settings.
        sheet->folderEditor.setText (chosen->getLocalFile().getFullPathName(), true);
    });
}

juce::String QorRecorderSheet::makeTemplateHelpText()
{
    static constexpr const char* codes[][2] = {
        { "- %a ", "is replaced by the abbreviated weekday name." },
        { "- %A ", "is replaced by the full weekday name." },
        { "- %b ", "is replaced by the abbreviated month name." },
        { "- %B ", "is replaced by the full month name." },
        { "- %c ", "is replaced by the date and time representation." },
        { "- %x ", "is replaced by the date representation." },
        { "- %X ", "is replaced by the time representation." },
        { "- %d ", "is replaced by the day of the month as a decimal number." },
        { "- %H ", "is replaced by the hour (24-hour clock) as a decimal number." },
        { "- %I ", "is replaced by the hour (12-hour clock) as a decimal number." },
        { "- %m ", "is replaced by the month as a decimal number [01,12]." },
        { "- %M ", "is replaced by the minute as a decimal number." },
        { "- %p ", "is replaced by the either AM or PM" },
        { "- %S ", "is replaced by the second as a decimal number." },
        { "- %y ", "is replaced by the year without century as a decimal number [00,99]." },
        { "- %Y ", "is replaced by the year with century as a decimal number." },
    };
    juce::StringArray lines { TRANS ("The template may consist of one or more codes."),
                              TRANS ("The formatting codes are preceded by a percent sign (%)."),
                              TRANS ("Characters that do not begin with % are copied unchanged to the file name."), " " };
    // Only the description is translated; the code in front of it is joined on unchanged.
    for (const auto& code : codes)
        lines.add (juce::String (code[0]) + TRANS (code[1]));
    return lines.joinIntoString ("\n");
}

//==============================================================================
QorRecorderSheet::Metrics QorRecorderSheet::measure() const
{
    const auto* lf = getBaseLookAndFeel();
    const auto u = lf != nullptr ? lf->unitHeight : cmn::getLookAndFeelUnitHeight();
    const auto w = lf != nullptr ? lf->unitWidth : cmn::getLookAndFeelUnitWidth();
    Metrics m;
    // For a unit height of 20 this gives a gap of 8, a half of 4 and rows 34 high. half is an
    // integer division, so a gap of 7 gives 3.
    m.gap = sheetRound (0.4f * (float) u);
    m.half = m.gap / 2;
    m.rowH = sheetRound (1.7f * (float) u);
    m.left = juce::jmax (0, w);
    return m;
}

void QorRecorderSheet::lookAndFeelChanged()
{
    cmn::AppTabbedComponent::lookAndFeelChanged();
    // Passed on by hand because the constructor and comboBoxChanged call this method directly,
    // without the framework's own walk through the child components.
    for (auto* page : pages)
        if (page != nullptr)
            page->lookAndFeelChanged();

    const auto* lf = getBaseLookAndFeel();
    const auto colour = lf != nullptr ? lf->panelColour : findColour (juce::ResizableWindow::backgroundColourId);
    auto& bar = getTabbedButtonBar();
    // Tabs that already have the right colour are skipped, so a call that only needs a new layout
    // does not repaint the bar.
    for (int i = 0; i < getNumTabs(); ++i)
        if (bar.getTabBackgroundColour (i) != colour)
        {
            setTabBackgroundColour (i, colour); // repaints the bar, and the sheet for the front tab
        }

    const auto font = lf != nullptr ? lf->baseFont : juce::Font (15.0f);
    const auto unitW = lf != nullptr ? lf->unitWidth : cmn::getLookAndFeelUnitWidth();
    int width = 0;
    // Makes room for all tab titles side by side. Each text width is rounded up and padded by
    // three unit widths: 100.2 at a unit width of 10 adds 101 + 30 = 131.
    for (int i = 0; i < getNumTabs(); ++i)
        width += (int) std::ceil (font.getStringWidthFloat (bar.getTabNames()[i])) + sheetRound (3.0f * (float) unitW);
    contentWidth = juce::jmax (minimumContentWidth, width);

    for (auto* label : { &effectsChainLabel, &formatLabel, &namingLabel, &folderLabel, &templateLabel })
        label->setFont (font);

    // Comes last because the rows are laid out against the contentWidth computed above.
    layoutPages();
}

void QorRecorderSheet::layoutPages()
{
    const auto m = measure();
    const auto right = contentWidth;
    const auto W = contentWidth - m.left;

    const auto switchRow = [&] (juce::Component& c, int& y)
    {
        c.setBounds (rowAt (m.left, right, y, m.rowH));
        y += c.getHeight();
    };
    const auto comboRow = [&] (juce::Component& label, juce::Component& combo, int& y)
    {
        auto row = rowAt (m.left, right, y, m.rowH);
        // The combo is cut from the right first and the label gets what is left, which may be
        // nothing in a narrow row.
        combo.setBounds (row.removeFromRight (juce::jmin (comboWidth, row.getWidth())));
        label.setBounds (row);
        y += row.getHeight();
    };
    const auto editorRow = [&] (juce::Component& label, juce::Component& editor, juce::Component& button, int& y)
    {
        auto row = rowAt (m.left, right, y, m.rowH);
        button.setBounds (row.removeFromRight (juce::jmin (m.rowH, row.getWidth())).withHeight (juce::jmin (m.rowH, row.getHeight())));
        row.removeFromRight (juce::jmin (2, row.getWidth()));
        const auto space = W - m.rowH - 2;
        // From 400 pixels of space on, the editor stays at 380 and the label takes the rest, so a
        // space of 434 leaves it 54. Below that the editor takes all but 20: 300 gives 280. The
        // jlimit then keeps it inside the row.
        const auto editorWidth = space >= 400 ? 380 : space - 20;
        editor.setBounds (row.removeFromRight (juce::jlimit (0, row.getWidth(), editorWidth)));
        label.setBounds (row);
        y += row.getHeight();
    };
    const auto sizeContent = [&] (int page, int height)
    {
        if (auto* content = getContent (page))
            content->setSize (contentWidth, juce::jmax (0, height));
    };

    // With a unit height of 20 the first row starts at 20 and ends at 54, the switches run from 58
    // to 126, and the content is 126 + 16 = 142 high, provided the page budget cuts nothing.
    int y = 2 * m.gap + m.half;
    comboRow (effectsChainLabel, sourceCombo, y);
    y += m.half;
    switchRow (backingOutputSwitch, y);
    switchRow (rhythmOutputSwitch, y);
    sizeContent (0, y + 2 * m.gap);

    y = 2 * m.gap + m.half;
    comboRow (formatLabel, formatCombo, y);
    y += m.half;
    comboRow (namingLabel, namingCombo, y);
    // isVisible reports the component's own flag, not whether its page is in front, so the test
    // also holds while another tab is showing.
    if (folderLabel.isVisible())
    {
        y += 2 * m.half;
        editorRow (folderLabel, folderEditor, browseButton, y);
    }
    if (templateLabel.isVisible())
    {
        y += 2 * m.half;
        editorRow (templateLabel, templateEditor, templateHelpButton, y);
    }
    // The height follows from the rows just placed, so the page shrinks when the naming rows are
    // hidden.
    sizeContent (1, y + m.half + m.gap);

    y = 2 * m.gap;
    switchRow (startRhythmSwitch, y);
    switchRow (startBackingSwitch, y);
    sizeContent (2, y + m.gap);

    y = 2 * m.gap;
    // The order of this list is the order on screen; it is independent of the order in
    // getPostSwitches.
    for (auto* s : { &stopPlaybackSwitch, &showHistorySwitch, &playRecordingSwitch, &openLocationSwitch, &copyPathSwitch })
        switchRow (*s, y);
    sizeContent (3, y + m.gap);
}
} // namespace qor
