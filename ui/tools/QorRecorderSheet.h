#pragma once

#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppTabbedComponent.h"
#include "common/ui/widgets/AppTextEditor.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "common/ui/widgets/SwitchButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace cmn
{
class BaseLookAndFeel;
class BaseRecorderSettings;
} // namespace cmn

namespace qor
{
class QorTransport;

/**
    The ideas recorder's settings in four tabs: what is recorded, the file's format, naming,
    folder and name template, and what happens when a recording starts and when it finishes.
    Every change is written at once into the settings in force (which the recorder reads when a
    recording starts) and marks them modified; the recorder stores them when it goes. Without a
    recorder the controls change nothing. [message]
*/
class QorRecorderSheet : public cmn::AppTabbedComponent,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::TextEditor::Listener
{
public:
    /** A tab's page: a viewport over the content, scrolling when the sheet is smaller. */
    class SheetPage : public juce::Viewport
    {
    public:
        explicit SheetPage (QorRecorderSheet& owner);
        void lookAndFeelChanged() override;

    private:
        QorRecorderSheet& sheet;
    };

    /** What a page shows: the page's controls on the panel colour. */
    class ContentComponent : public juce::Component
    {
    public:
        explicit ContentComponent (QorRecorderSheet& owner) : sheet (owner) {}
        void paint (juce::Graphics& g) override;

    private:
        QorRecorderSheet& sheet;
    };

    static constexpr int minimumContentWidth = 650;
    static constexpr int comboWidth = 160;
    static constexpr int browseResource = 1570;
    static constexpr int templateHelpResource = 1634;
    static constexpr int pageHeightBudget = 25000;

    explicit QorRecorderSheet (QorTransport& transport);
    ~QorRecorderSheet() override;

    /** Re-colours the tabs and lays out the pages. */
    void lookAndFeelChanged() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    /** Every control of every page enabled (stopped) or disabled (while a recording runs). */
    void setControlsEnabled (bool enabled);

    /** The width of every page's content (at least 650), which the page sizes its frame by. */
    int getContentWidth() const noexcept { return contentWidth; }
    SheetPage* getPage (int index) const noexcept;
    ContentComponent* getContent (int index) const noexcept;

    juce::ComboBox& getSourceCombo() noexcept { return sourceCombo; }
    juce::ComboBox& getFormatCombo() noexcept { return formatCombo; }
    juce::ComboBox& getNamingCombo() noexcept { return namingCombo; }
    juce::Button& getRhythmOutputSwitch() noexcept { return rhythmOutputSwitch; }
    juce::Button& getBackingOutputSwitch() noexcept { return backingOutputSwitch; }
    juce::TextEditor& getFolderEditor() noexcept { return folderEditor; }
    juce::TextEditor& getTemplateEditor() noexcept { return templateEditor; }
    juce::Button& getBrowseButton() noexcept { return browseButton; }
    juce::Button& getTemplateHelpButton() noexcept { return templateHelpButton; }
    juce::Label& getFolderLabel() noexcept { return folderLabel; }
    juce::Label& getTemplateLabel() noexcept { return templateLabel; }
    juce::Label& getNamingLabel() noexcept { return namingLabel; }
    juce::Label& getFormatLabel() noexcept { return formatLabel; }
    juce::Label& getEffectsChainLabel() noexcept { return effectsChainLabel; }
    /** The seven start and finish switches with their bits, in page order. */
    struct PostSwitch
    {
        cmn::SwitchButton* button;
        int bit;
    };
    std::array<PostSwitch, 7> getPostSwitches() noexcept;

    /** The help text of the template codes, its lines joined with "\n". */
    static juce::String makeTemplateHelpText();

private:
    struct Metrics
    {
        int gap = 0, half = 0, rowH = 0, left = 0;
    };

    void addPage (const juce::String& tabText);
    void addControl (int page, juce::Component& control);
    void setInitialValues();
    void showNamingRows (bool show);
    void layoutPages();
    Metrics measure() const;
    void chooseFolder();
    const cmn::BaseLookAndFeel* getBaseLookAndFeel() const;

    QorTransport& transport;
    std::shared_ptr<cmn::BaseRecorderSettings> settings;
    std::array<SheetPage*, 4> pages {};
    int contentWidth = minimumContentWidth;

    cmn::AppLabel effectsChainLabel;
    cmn::AppComboBox sourceCombo;
    cmn::SwitchButton rhythmOutputSwitch { {} }, backingOutputSwitch { {} };
    cmn::AppLabel formatLabel;
    cmn::AppComboBox formatCombo;
    cmn::AppLabel namingLabel;
    cmn::AppComboBox namingCombo;
    cmn::AppLabel folderLabel;
    cmn::AppTextEditor folderEditor;
    cmn::SvgDrawableButton browseButton;
    cmn::AppLabel templateLabel;
    cmn::AppTextEditor templateEditor;
    cmn::SvgDrawableButton templateHelpButton;
    cmn::SwitchButton startRhythmSwitch { {} }, startBackingSwitch { {} };
    cmn::SwitchButton stopPlaybackSwitch { {} }, showHistorySwitch { {} }, playRecordingSwitch { {} },
        openLocationSwitch { {} }, copyPathSwitch { {} };

    /** The folder dialog waiting for its answer: a newer request replaces it, and an answer
        for a replaced request (or once the sheet is gone) finds its token expired. */
    std::shared_ptr<int> folderRequest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorRecorderSheet)
};
} // namespace qor
