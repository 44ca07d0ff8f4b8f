// Modulation speeds read as the models play them: the number editor of every catalogued speed
// shows and takes the rate its model turns the stored step into, and a synced time edited on a
// plain knob names its notes.

#include "effects/model/QorEffectFactory.h"
#include "effects/model/kit/ModulationSpeedTable.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/effects/time/TimeModelFactory.h"
#include "tests/ui/params/ParamEditorFixture.h"
#include "ui/params/QorModulationSpeedTexts.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorParamNumControlLabel.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
// Each test gets its own catalogue through this fixture and works on clones of its effects. A test
// may therefore change a parameter's value freely while the catalogue's record keeps its own.
class SpeedTextsTest : public LookAndFeelTest
{
protected:
    void SetUp() override { makeDefault (LookAndFeelKind::Product); }

    /** A fresh copy of a catalogue effect, with its defaults. */
    std::shared_ptr<QorEffectInfo> effectOf (QorEffectTypeId type)
    {
        const auto& entry = catalogue.getEffect (type);
        // A null entry and one with another type id both count as not found, so a wrong id stops
        // the test at its null check instead of testing some other effect.
        if (entry == nullptr || entry->typeId != type)
            return {};
        auto effect = QorEffectInfo::clone (*entry);
        effect->resetToDefaults();
        return effect;
    }

    // Matches the parameter's own number, not its position in the list. The first match wins, and
    // an empty pointer means no parameter carries the number.
    static std::shared_ptr<QorParamInfo> paramNumbered (const QorEffectInfo& effect, int number)
    {
        for (const auto& p : effect.parameters)
            if (p->number == number)
                return p;
        return {};
    }

    /** The rate the entry's model runs at for a stored step, by the kit rule the model calls. */
    static float modelRate (const QorModulationSpeedTexts::Entry& entry, int step)
    {
        // The direct rule needs the step alone, while the scaled rule also takes the entry's
        // limit. The same step can therefore land on different table rows for different entries.
        const auto index = entry.rule == QorModulationSpeedTexts::Rule::direct
                               ? kit::directSpeedIndex ((float) step)
                               : kit::scaledSpeedIndex ((float) step, entry.limit);
        return (*entry.table)[(size_t) index];
    }

    const QorEffectFactory catalogue { nullptr };
};

TEST_F (SpeedTextsTest, EveryListedSpeedIsACatalogueParameterInHertz)
{
    for (const auto& entry : QorModulationSpeedTexts::getEntries())
    {
        SCOPED_TRACE (entry.name);
        const auto effect = effectOf (entry.effect);
        ASSERT_NE (effect, nullptr);
        const auto p = paramNumbered (*effect, entry.number);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->name, entry.name);
        EXPECT_EQ (p->type, QorParamInfo::typeNumber);
        EXPECT_EQ (p->label, "Hz");
        // Compares addresses, not contents: find must return the very element of the list that
        // getEntries hands out.
        EXPECT_EQ (QorModulationSpeedTexts::find (*p), &entry);
    }

    // Their neighbours and every other catalogued parameter keep the plain number.
    int listed = 0;
    for (const auto& [type, entry] : catalogue.getEffects())
        for (const auto& p : entry->parameters)
            listed += QorModulationSpeedTexts::find (*p) != nullptr ? 1 : 0;
    // The loop above found a parameter for each entry, so an equal total leaves no room for a
    // match on an unlisted parameter.
    EXPECT_EQ (listed, (int) QorModulationSpeedTexts::getEntries().size());
    const auto chorus = effectOf (0x001B0000);
    const auto depth = paramNumbered (*chorus, 1);
    EXPECT_EQ (QorModulationSpeedTexts::find (*depth), nullptr);
    EXPECT_EQ (QorParamEditorNum (depth).getValueText(), "43");
}

TEST_F (SpeedTextsTest, EveryStoredSpeedReadsItsModelsRateAndTypingTheRateBackStoresIt)
{
    // Must run before the create call below, which looks the models up by effect type.
    ensureTimeModelsRegistered();
    for (const auto& entry : QorModulationSpeedTexts::getEntries())
    {
        SCOPED_TRACE (entry.name);
        const auto effect = effectOf (entry.effect);
        const auto p = paramNumbered (*effect, entry.number);
        ASSERT_NE (p, nullptr);
        QorParamEditorNum editor (p);
        auto& knob = editor.getKnob();
        const auto model = QorEffectDspRegistry::create (entry.effect, 44100.0);
        ASSERT_NE (model, nullptr);

        // The maximum is itself a valid step, so the loop includes it. Each step is checked both
        // ways, from step to text and from text back to step.
        for (int step = 0; step <= p->maximum; ++step)
        {
            SCOPED_TRACE (step);
            editor.setValue (step);
            const auto rate = modelRate (entry, step);
            const auto text = QorModulationSpeedTexts::getRateText (rate);
            EXPECT_EQ (editor.getValueText(), text);
            EXPECT_EQ (knob.getTextFromValue (knob.getValue(), true), text + " Hz");
            // Exact equality on purpose: the text is parsed as a double and narrowed to float, and
            // must give the table's own float, so the shortened text loses nothing.
            EXPECT_EQ ((float) text.getDoubleValue(), rate);

            // The scaled models keep the rate they run at as their state: the same number.
            if (entry.rule == QorModulationSpeedTexts::Rule::scaled)
            {
                model->setParameter (entry.number, (float) step);
                EXPECT_EQ (model->getParamState (entry.number), rate);
            }

            // This round trip can only hold while no two steps of an entry share a rate text,
            // since equal texts would read back as the same step.
            EXPECT_EQ (editor.stepOf (knob.getValueFromText (text)), step);
            EXPECT_EQ (editor.stepOf (knob.getValueFromText (text + " Hz")), step);
        }
    }
}

TEST_F (SpeedTextsTest, ThePlayersSpeedsReadWhatIsHeardInTheBoxTheBubbleAndTheExport)
{
    struct Case
    {
        QorEffectTypeId effect;
        int number;
        int stored;
        const char* text;
    };
    // The same step need not mean the same rate: 99 reads 9.6 on parameter 3 of the first effect
    // but 10 on parameter 0 of 0x001B0000. Steps 49 and 50 of 0x00160000 jump from 0.96 to 1.05.
    const Case cases[] = {
        { 0x00270000, 3, 15, "0.2" },  { 0x00270000, 3, 49, "0.96" }, { 0x00270000, 3, 99, "9.6" },
        { 0x00270000, 3, 1, "0.105" }, { 0x001B0000, 0, 31, "0.42" }, { 0x001B0000, 3, 39, "0.58" },
        { 0x001B0000, 0, 99, "10" },   { 0x00160000, 0, 49, "0.96" }, { 0x00160000, 0, 50, "1.05" },
        { 0x00270000, 3, 16, "0.21" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.effect) + " " + juce::String (c.number) + " " + juce::String (c.stored));
        const auto effect = effectOf (c.effect);
        const auto p = paramNumbered (*effect, c.number);
        ASSERT_NE (p, nullptr);
        // Set on the parameter before any editor exists, so the next check covers the text made
        // from the parameter alone. The editor built afterwards has to pick up the same value.
        p->value = c.stored;
        EXPECT_EQ (QorParamEditorBase::getEditorValueText (*p), c.text);

        QorParamEditorNum editor (p);
        editor.setSize (300, 120);
        auto& knob = editor.getKnob();
        EXPECT_EQ (knob.getTextFromValue (knob.getValue(), true), juce::String (c.text) + " Hz");
        ASSERT_NE (knob.getTextBox(), nullptr);
        EXPECT_EQ (knob.getTextBox()->getText(), c.text);

        // Typed into the box, from another value, the text stores the step back and reports it
        // as a whole edit.
        editor.setValue (c.stored == 0 ? 1 : 0);
        // Added after the move to the other value, so that move is not among the recorded events.
        RecordingEditorListener listener;
        editor.addListener (&listener);
        // The synchronous notification runs the whole edit inside this call, so the events can be
        // compared without turning the message loop.
        knob.getTextBox()->setText (c.text, juce::sendNotificationSync);
        EXPECT_EQ (listener.events, (std::vector<juce::String> { "start", "value " + juce::String (c.stored), "end" }));
    }
}

TEST_F (SpeedTextsTest, TypedRatesTakeTheNearestStepAndOutOfRangeRatesTheEnds)
{
    const auto chorus = effectOf (0x001B0000);
    const auto speed = paramNumbered (*chorus, 0);
    QorParamEditorNum editor (speed);
    auto& knob = editor.getKnob();
    struct Case
    {
        const char* typed;
        int step;
    };
    // For a typed 1, the distances are 0.04 to 0.96 and 0.05 to 1.05, so step 49 wins. For 1.02
    // they are 0.06 and 0.03, so step 50 does. Text without a number ends at step 0, and a leading
    // plus or a trailing unit does not disturb the number.
    for (const auto& c : { Case { "0.01", 0 }, Case { "-3", 0 }, Case { "50", 99 }, Case { "9.9", 99 },
                           Case { "1", 49 },     // 0.96 (49) is nearer than 1.05 (50)
                           Case { "1.02", 50 }, Case { "0.425", 31 }, Case { "none", 0 }, Case { "+2.5 Hz", 69 } })
        EXPECT_EQ (editor.stepOf (knob.getValueFromText (c.typed)), c.step) << c.typed;

    // The rate texts: the fewest decimals (at most three) that give the table's rate.
    for (const auto& [hz, text] : { std::pair { 0.105f, "0.105" }, std::pair { 0.11f, "0.11" }, std::pair { 0.2f, "0.2" },
                                     std::pair { 0.96f, "0.96" }, std::pair { 9.6f, "9.6" }, std::pair { 10.0f, "10" },
                                     std::pair { 0.1234f, "0.123" } })
        EXPECT_EQ (QorModulationSpeedTexts::getRateText (hz), text) << hz;
}

TEST_F (SpeedTextsTest, ASyncedTimeOnAPlainKnobNamesItsNotes)
{
    const auto delay = effectOf (0x00270000);
    const auto time = delay->parameters[0];
    ASSERT_EQ (time->type, QorParamInfo::typeTime);
    ASSERT_EQ (time->tempoCount, 16);
    QorParamEditorNum editor (time);
    editor.setSize (300, 120);
    auto& knob = editor.getKnob();
    // The knob runs on the shown time, which is the stored value plus 3. The last of the 16 notes
    // is stored as 2013, giving 2016.
    EXPECT_EQ (knob.getMaximum(), 2016.0);

    struct Case
    {
        int stored;
        const char* bubble;
        const char* box;
    };
    // Stored 0 to 1997 are times, shown 3 higher: 454 reads 457. The 16 notes follow from 1998 to
    // 2013. Only times carry a unit in the bubble, so a note reads the same in both places.
    for (const auto& c : { Case { 454, "457 ms", "457" }, Case { 1997, "2000 ms", "2000" }, Case { 1998, "1/32 Triplet", "1/32 Triplet" },
                           Case { 2008, "1/4", "1/4" }, Case { 2013, "1/1", "1/1" }, Case { 0, "3 ms", "3" } })
    {
        SCOPED_TRACE (c.stored);
        editor.setValue (c.stored);
        EXPECT_EQ (time->value, (double) c.stored);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue(), true), c.bubble);
        EXPECT_EQ (knob.getTextBox()->getText(), c.box);
        EXPECT_EQ (editor.getValueText(), c.box);
    }

    // Typed numbers are times as before.
    knob.getTextBox()->setText ("500", juce::sendNotificationSync);
    // The reverse of the offset above: 500 typed is stored as 500 - 3 = 497.
    EXPECT_EQ (time->value, 497.0);
}
} // namespace
} // namespace qor::test
