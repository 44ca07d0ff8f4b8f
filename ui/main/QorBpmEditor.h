#pragma once

#include "common/app/TapCounter.h"
#include "common/core/ListenerList.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorLimitedLabel.h"

namespace qor
{
/** The tempo strip of the editor screen: the sync mode (0 follows the host, 1 is a fixed tempo)
    and the tempo, typed or tapped in. It reports user changes to its listeners and never changes
    the device itself; the owner pushes the device's values back with setSyncMode (notify false)
    and setBpmValue. [message] */
class QorBpmEditor : public QorBaseEditor,
                     public juce::Label::Listener,
                     public juce::ChangeListener,
                     public juce::Button::Listener
{
public:
    static constexpr int minBpm = 30;
    static constexpr int maxBpm = 320;

    /** Shows the current mode's icon; a click opens the menu of the modes. */
    class BpmSyncButton : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ChangeBroadcaster
    {
    public:
        BpmSyncButton();

        int getCurrentIndex() const noexcept { return currentIndex; }
        int getNumModes() const noexcept { return buttons.size(); }
        /** Shows the icon of the index without a change message. */
        void showIndex (int index);
        /** What choosing a menu item does: shows that mode and sends a change message. */
        void chooseIndex (int index);
        juce::PopupMenu buildMenu() const;
        cmn::SvgDrawableButton* getButton (int index) const { return buttons[index]; }

        void lookAndFeelChanged() override;
        void resized() override;
        void buttonClicked (juce::Button*) override;

    private:
        void rebuildButtons();

        juce::OwnedArray<cmn::SvgDrawableButton> buttons;
        int currentIndex = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (BpmSyncButton)
    };

    /** The tempo field: the text cursor only while the strip and all its parents are enabled. */
    class EditableLabel : public QorLimitedLabel
    {
    public:
        using QorLimitedLabel::QorLimitedLabel;
        juce::MouseCursor getMouseCursor() override;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void bpmValuesChanged (int syncMode, int bpm) = 0;
    };

    explicit QorBpmEditor (QorDeviceManager& manager, cmn::TapCounter::Clock tapClock = {});
    ~QorBpmEditor() override;

    juce::String getEditorTitle() const override;
    void createComponents() override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    void setSyncMode (int mode, bool notify);
    /** Stores the tempo clamped to 30..320 and shows it, without notification. */
    void setBpmValue (int bpm);

    int getSyncMode() const noexcept { return syncMode; }
    int getBpmValue() const noexcept { return bpm; }

    int getPreferredWidth() const;
    static int getPreferredHeight() { return getStripHeight(); }

    void lookAndFeelChanged() override;
    void resized() override;

    void labelTextChanged (juce::Label*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    // The parts, for the owner's layout checks and for tests.
    BpmSyncButton& getSyncButton() noexcept { return syncButton; }
    EditableLabel& getTempoLabel() noexcept { return tempoLabel; }
    cmn::SvgDrawableButton& getTapButton() noexcept { return tapButton; }
    cmn::AppLabel& getTitleLabel() noexcept { return titleLabel; }

private:
    void notifyEdit();

    cmn::AppLabel titleLabel;
    BpmSyncButton syncButton;
    EditableLabel tempoLabel;
    cmn::SvgDrawableButton tapButton;
    cmn::TapCounter tapCounter;
    int syncMode = -1;
    int bpm = 0;
    cmn::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorBpmEditor)
};
} // namespace qor
