// The tempo-synced time editor without a window: the one integer that holds a plain time or a
// note, the mode it chooses, the note-sync button, the texts and the layout.

#include "effects/model/QorEffectFactory.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/ui/params/ParamEditorFixture.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorParamEditorTime.h"
#include "ui/params/QorParamNumControlLabel.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
class TimeEditorTest : public LookAndFeelTest
{
protected:
    void SetUp() override { makeDefault (LookAndFeelKind::Product); }

    /** A delay time as the catalogue has it: 0 .. 1997 are 3 .. 2000 ms, 1998 .. 2013 notes. */
    std::shared_ptr<QorParamInfo> time (int value, int tempo = 16)
    {
        auto p = effect->parameters[0];
        p->type = QorParamInfo::typeTime;
        p->name = "Time";
        p->description = "Sets the delay time (ms).";
        p->maximum = 2013;
        p->tempoCount = tempo;
        p->displayOffset = 3;
        p->displayStep = 1;
        p->defaultStep = 454;
        p->label = "ms";
        p->value = value;
        return p;
    }

    static void click (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        sendMouseDown (c, centre);
        sendMouseUp (c, centre, centre);
    }

    std::shared_ptr<QorEffectInfo> effect = makeEffect (1);
    RecordingEditorListener listener;
};

TEST_F (TimeEditorTest, OneIntegerHoldsAPlainTimeOrANoteInEveryOrderOfEdits)
{
    struct Case
    {
        int stored;
        int mode;
        double knob;       // the knob's value in plain mode
        int note;          // the selected note's index in note mode
        const char* text;
        int value;         // what the editor and the parameter hold afterwards
    };
    const Case cases[] = {
        { 454, 0, 457, -1, "457", 454 },
        { 1998, 1, 0, 0, "Note sync, 1/32 Triplet", 1998 },
        { 1997, 0, 2000, -1, "2000", 1997 },
        { 2008, 1, 0, 10, "Note sync, 1/4", 2008 },
        { 2013, 1, 0, 15, "Note sync, 1/1", 2013 },
        { 0, 0, 3, -1, "3", 0 },
        { 2500, 1, 0, 15, "Note sync, 1/1", 2013 }, // clamped to the maximum
        { 2011, 1, 0, 13, "Note sync, 1/2", 2011 },
        { -7, 0, 3, -1, "3", 0 },                   // clamped to 0
    };

    auto p = time (0);
    QorParamEditorTime editor (p);
    EXPECT_EQ (editor.getKnob().getMinimum(), 3.0);
    EXPECT_EQ (editor.getKnob().getMaximum(), 2000.0);
    ASSERT_EQ (editor.getNoteSelector().getNumItems(), 16);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // The same value through an edit of a live editor and through a new editor's first look.
        auto fresh = std::make_unique<QorParamEditorTime> (time (c.stored));
        for (auto* e : { fresh.get(), &editor })
        {
            if (e == &editor)
                editor.setValue (c.stored);
            EXPECT_EQ (e->getMode(), c.mode);
            EXPECT_EQ (e->getValue(), c.value);
            EXPECT_EQ (p->value, (double) c.value);
            EXPECT_EQ (e->getValueText(), c.text);
            EXPECT_EQ (e->getKnob().isVisible(), c.mode == 0);
            EXPECT_EQ (e->getNoteSelector().isVisible(), c.mode == 1);
            EXPECT_EQ (e->getSyncToggle().getToggleState(), c.mode == 1);
            EXPECT_EQ (e->getNameLabel().getText(), c.mode == 1 ? "Note sync:" : "Time:");
            if (c.mode == 0)
                EXPECT_EQ (e->getKnob().getValue(), c.knob);
            else
                EXPECT_EQ (e->getNoteSelector().getSelectedItemIndex(), c.note);
        }
    }

    // The exported text of the parameter is the editor's.
    p->value = 2008;
    EXPECT_EQ (QorParamEditorBase::getEditorValueText (*p), "Note sync, 1/4");
}

TEST_F (TimeEditorTest, TheNoteListFollowsTheTempoCountAndOtherCountsKeepEveryValuePlain)
{
    {
        QorParamEditorTime editor (time (2013 - 20 + 1 + 15, 20));
        auto& notes = editor.getNoteSelector();
        ASSERT_EQ (notes.getNumItems(), 20);
        const char* tail[] = { "1/2 Dotted", "4x 1/4", "5x 1/4", "6x 1/4", "7x 1/4", "8x 1/4" };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (notes.getItemText (14 + i), tail[i]);
        EXPECT_EQ (notes.getItemId (19), 20);
        EXPECT_EQ (editor.getValueText(), "Note sync, 4x 1/4");
        EXPECT_EQ (editor.getKnob().getMaximum(), 1993.0 + 3.0);
    }

    // A count without a note table: an empty list, no note sync to turn on, and a note value is
    // shown as the top plain time while it stays stored as it was.
    auto p = time (2012, 7);
    QorParamEditorTime editor (p);
    EXPECT_EQ (editor.getNoteSelector().getNumItems(), 0);
    EXPECT_FALSE (editor.getSyncToggle().isEnabled());
    EXPECT_EQ (editor.getMode(), 0);
    EXPECT_EQ (editor.getKnob().getValue(), 2006.0 + 3.0);
    EXPECT_EQ (editor.getValue(), 2006);
    EXPECT_EQ (p->value, 2012.0);

    editor.addListener (&listener);
    editor.buttonClicked (&editor.getSyncToggle());
    EXPECT_TRUE (listener.events.empty());
    EXPECT_EQ (editor.getMode(), 0);

    // A count above the maximum leaves the knob only its first step; the rest are notes.
    auto small = time (5);
    small->maximum = 10;
    QorParamEditorTime cramped (small);
    EXPECT_EQ (cramped.getKnob().getMinimum(), 3.0);
    EXPECT_EQ (cramped.getKnob().getMaximum(), 3.0);
    EXPECT_EQ (cramped.getMode(), 1);
    EXPECT_EQ (cramped.getValueText(), "Note sync, 1/16");
    cramped.setValue (0);
    EXPECT_EQ (cramped.getMode(), 0);
    EXPECT_EQ (cramped.getValueText(), "3");
}

TEST_F (TimeEditorTest, TheButtonTurnsNoteSyncOnAtAQuarterNoteAndOffAtTheDefaultTime)
{
    auto p = time (600);
    QorParamEditorTime editor (p);
    editor.setSize (400, 120);
    editor.addListener (&listener);
    auto& toggle = editor.getSyncToggle();
    ASSERT_FALSE (toggle.getBounds().isEmpty());
    const auto plainBounds = editor.getKnob().getBounds();

    click (toggle);
    EXPECT_EQ (listener.events, (std::vector<juce::String> { "value 2008" }));
    EXPECT_EQ (editor.getMode(), 1);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (editor.getValueText(), "Note sync, 1/4");
    EXPECT_EQ (editor.getNameLabel().getText(), "Note sync:");
    EXPECT_TRUE (editor.getNoteSelector().isVisible());
    EXPECT_FALSE (editor.getNoteSelector().getBounds().isEmpty());

    // Off: the default time, not the time the player had before.
    click (toggle);
    EXPECT_EQ (listener.events, (std::vector<juce::String> { "value 2008", "value 454" }));
    EXPECT_EQ (editor.getMode(), 0);
    EXPECT_EQ (editor.getValueText(), "457");
    EXPECT_EQ (editor.getKnob().getBounds(), plainBounds);

    // A default among the notes is capped at the top plain time.
    p->defaultStep = 2010;
    click (toggle);
    click (toggle);
    EXPECT_EQ (p->value, 1997.0);
    EXPECT_EQ (listener.changes(), 4);
}

TEST_F (TimeEditorTest, TheKnobAndTheNoteListStoreWhatTheyShowBeforeReportingIt)
{
    auto p = time (100);
    QorParamEditorTime editor (p);
    editor.setSize (400, 120);
    editor.addListener (&listener);

    auto& knob = editor.getKnob();
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    sendMouseDown (knob, centre);
    sendMouseDrag (knob, centre, centre + juce::Point<float> (0.0f, -10.0f));
    sendMouseUp (knob, centre, centre + juce::Point<float> (0.0f, -10.0f));
    ASSERT_EQ (listener.events.size(), 3u);
    EXPECT_EQ (listener.events.front(), "start");
    EXPECT_EQ (listener.events.back(), "end");
    EXPECT_GT (p->value, 100.0);
    EXPECT_LE (p->value, 1997.0);
    EXPECT_EQ (listener.events[1], "value " + juce::String (p->value));

    // A typed time above the plain range stays a time: the top one.
    listener.events.clear();
    knob.getTextBox()->setText ("5000", juce::sendNotificationSync);
    EXPECT_EQ (listener.events, (std::vector<juce::String> { "start", "value 1997", "end" }));
    EXPECT_EQ (editor.getMode(), 0);

    // A note chosen from the list.
    editor.setValue (2008);
    listener.events.clear();
    editor.getNoteSelector().setSelectedItemIndex (7, juce::sendNotificationSync);
    EXPECT_EQ (listener.events, (std::vector<juce::String> { "value 2005" }));
    EXPECT_EQ (editor.getValueText(), "Note sync, 1/8");

    // Another list's change is not this editor's.
    juce::ComboBox other;
    editor.comboBoxChanged (&other);
    EXPECT_EQ (listener.changes(), 1);
}

TEST_F (TimeEditorTest, TheNoteSyncButtonShowsItsIconAndLooksOnWhileSynced)
{
    QorParamEditorTime editor (time (454));
    editor.setSize (400, 120);
    renderComponent (editor, "time-editor-plain");
    auto& toggle = editor.getSyncToggle();
    const auto ink = [] (const juce::Image& image) {
        return countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 64; });
    };
    const auto off = renderComponent (toggle);
    EXPECT_GT (ink (off), 20) << "the icon draws in the button";
    EXPECT_LT (ink (off), off.getWidth() * off.getHeight() / 2) << "an icon, not a filled square";

    editor.setValue (2008);
    renderComponent (editor, "time-editor-note");
    const auto on = renderComponent (toggle);
    EXPECT_GT (ink (on), 20);
    EXPECT_FALSE (sameImages (off, on)) << "the button looks the same on and off";
}

TEST_F (TimeEditorTest, TooltipsNameNoteSyncOnlyWhileTheyAreShownAndNeverReachTheKnob)
{
    QorParamEditorTime editor (time (454));
    EXPECT_EQ (editor.getSyncToggle().getTooltip(), "Note sync on/off");
    EXPECT_EQ (editor.getNoteSelector().getTooltip(), "Note sync");
    EXPECT_EQ (editor.getKnob().getTooltip(), "");

    editor.showTooltip = false;
    editor.updateTooltip();
    EXPECT_EQ (editor.getSyncToggle().getTooltip(), "");
    EXPECT_EQ (editor.getNoteSelector().getTooltip(), "");
    EXPECT_EQ (editor.getKnob().getTooltip(), "");

    // A mode change keeps the owner's choice.
    editor.setValue (2008);
    EXPECT_EQ (editor.getSyncToggle().getTooltip(), "");
}

TEST_F (TimeEditorTest, TheButtonSitsAtTheNamesHeightAndTheNoteListEndsBeforeIt)
{
    const auto s = juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
    struct Case
    {
        int width, height;
    };
    for (const auto& c : { Case { 400, 120 }, Case { 260, 60 }, Case { 900, 300 }, Case { 150, 50 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        auto p = time (454);
        QorParamEditorTime editor (p);
        editor.setSize (c.width, c.height);
        const auto nameBounds = editor.getLabelBounds();
        const auto toggle = editor.getSyncToggle().getBounds();
        EXPECT_EQ (toggle.getWidth(), s - 4);
        EXPECT_EQ (toggle.getHeight(), s - 4);
        EXPECT_EQ (toggle.getY(), nameBounds.getY() + 2);

        // In plain mode the knob sits where the number editor puts its knob.
        auto numberParam = std::make_shared<QorParamInfo> (*p);
        numberParam->type = QorParamInfo::typeNumber;
        QorParamEditorNum number (numberParam);
        number.setSize (c.width, c.height);
        EXPECT_EQ (editor.getKnob().getBounds(), number.getKnob().getBounds());

        // The layout's area, as the base gives it, returns the shown control's bounds.
        auto area = juce::Rectangle<int> (10, nameBounds.getY(), c.width - 20, c.height - nameBounds.getY());
        auto labels = nameBounds;
        const auto plain = editor.layoutControl (area, labels);
        EXPECT_EQ (plain, editor.getKnob().getBounds());
        EXPECT_LE (editor.getSyncToggle().getRight(), area.getRight());

        // In note mode it returns the list's row, which ends 4 pixels before a button it meets.
        editor.setValue (2008);
        const auto notes = editor.layoutControl (area, labels);
        EXPECT_EQ (notes, editor.getNoteSelector().getBounds());
        const auto list = editor.getNoteSelector().getBounds();
        const auto button = editor.getSyncToggle().getBounds();
        if (list.expanded (0, 2).getVerticalRange().intersects (button.getVerticalRange()))
        {
            EXPECT_LE (list.getRight(), button.getX() - 4);
        }
    }

    // A row that meets the button, made so: an area one row high at the name's height.
    auto p = time (2008);
    QorParamEditorTime editor (p);
    editor.setSize (400, 120);
    juce::Rectangle<int> labels (0, 40, 10, 20);
    const juce::Rectangle<int> area (20, 40, 360, 20);
    const auto result = editor.layoutControl (area, labels);
    const auto button = editor.getSyncToggle().getBounds();
    EXPECT_EQ (button.getY(), 42);
    EXPECT_EQ (button.getX(), area.getRight() - s + 4); // near the area's right edge
    EXPECT_EQ (result, editor.getNoteSelector().getBounds());
    EXPECT_EQ (result.getRight(), button.getX() - 4);

    // In a wide area the row is narrowed about its centre and the button ends where it ended.
    const juce::Rectangle<int> wide (0, 40, 1200, 20);
    const auto narrowed = editor.layoutControl (wide, labels);
    const auto atRow = editor.getSyncToggle().getBounds();
    EXPECT_LT (atRow.getRight(), wide.getRight() - 4);
    EXPECT_EQ (narrowed.getX() - wide.getX(), wide.getRight() - atRow.getRight());
    EXPECT_EQ (narrowed.getRight(), atRow.getX() - 4);
}

TEST_F (TimeEditorTest, TheFactoryMakesItForATimeWithATempoCountOnly)
{
    struct Case
    {
        int type, tempo;
        bool timeEditor, numberEditor;
    };
    for (const auto& c : { Case { QorParamInfo::typeTime, 16, true, false }, Case { QorParamInfo::typeTime, 20, true, false },
                           Case { QorParamInfo::typeTime, 7, true, false }, Case { QorParamInfo::typeTime, 0, false, true },
                           Case { QorParamInfo::typeNumber, 16, false, true } })
    {
        auto p = time (454, c.tempo);
        p->type = c.type;
        const auto editor = QorParamEditorBase::createParamEditor (p);
        EXPECT_EQ (dynamic_cast<QorParamEditorTime*> (editor.get()) != nullptr, c.timeEditor) << c.tempo;
        EXPECT_EQ (dynamic_cast<QorParamEditorNum*> (editor.get()) != nullptr, c.numberEditor) << c.tempo;
    }

    // The catalogue's one synced time, the modulated delay's.
    const QorEffectFactory catalogue (nullptr);
    auto delay = QorEffectInfo::clone (*catalogue.getEffect (0x00270000));
    delay->resetToDefaults();
    const auto editor = QorParamEditorBase::createParamEditor (delay->parameters[0]);
    ASSERT_NE (dynamic_cast<QorParamEditorTime*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getValueText(), "457");
    editor->setValue (2008);
    EXPECT_EQ (editor->getValueText(), "Note sync, 1/4");
}
} // namespace
} // namespace qor::test
