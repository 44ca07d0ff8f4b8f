// The panels that pick from a list on a small screen (impulse, the two cabinets, chorus and
// phaser) without a display: their strips, the editors they make, the previous and next buttons
// at every place in the list, the texts, lamps, fonts and paint of the screen, and the impulse
// list over a store with copies and an unreadable slot.

#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorImpulseSlots.h"
#include "effects/model/QorNamedMemBlock.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "ui/params/QorBiChorusEditor.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorImpulseResponseEditor.h"
#include "ui/params/QorIrCabGuitarMonoEditor.h"
#include "ui/params/QorIrCabGuitarMonoExEditor.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamEditorMemBlock.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorParamIrControl.h"
#include "ui/params/QorPhaserEditor.h"
#include "ui/params/layout/QorPanelLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace qor::test
{
namespace
{
// Own names: the test files of this program are compiled together.
namespace selectorpanels
{
// Short names for the ids of the controls outside the parameter list, so that the strip tables in
// the first test stay readable.
constexpr int fs = QorEffectEditor::footswitchId, led = QorEffectEditor::ledId, assign = QorEffectEditor::controllerAssignId,
              menu = QorEffectEditor::effectMenuId, prev = QorControlId::previous, next = QorControlId::next,
              open = QorControlId::open;

/** A store of 100 slots; a slot holds an impulse, or a name and size whose file cannot be read. */
class SelectorTestSlots : public QorImpulseSlots
{
public:
    // A null block with a name still set is how an unreadable slot is told from an empty one,
    // whose name is empty too.
    struct Slot
    {
        juce::String name;
        std::int64_t size = 0;
        std::shared_ptr<QorNamedMemBlock> block;
    };

    // Takes name and size from the block itself, so the index agrees with the file. The block is
    // dereferenced and must not be null.
    void put (int slot, std::shared_ptr<QorNamedMemBlock> block)
    {
        slots[slot] = { block->getName(), (std::int64_t) block->getData().getSize(), block };
    }
    // The slot still answers name and size, but getImpulse() gives null for it. The size matters
    // only to a test that wants the slot to look like a certain impulse.
    void putUnreadable (int slot, const juce::String& name, std::int64_t size = 99) { slots[slot] = { name, size, nullptr }; }
    /** A slot whose index holds no name (or only spaces): its block takes its file's name. */
    void putUnnamed (int slot, std::shared_ptr<QorNamedMemBlock> block, const juce::String& storedName = {})
    {
        // The size stays the block's own; only the name leaves the index without an answer.
        slots[slot] = { storedName, (std::int64_t) block->getData().getSize(), block };
    }

    int getNumImpulseSlots() const override { return 100; }
    juce::String getImpulseSlotName (int slot) const override { return find (slot).name; }
    std::int64_t getImpulseSlotSize (int slot) const override { return find (slot).size; }
    // The one call that counts as reading a file. Name and size lookups leave the counter alone,
    // so a test can tell how many slots were opened rather than merely listed.
    std::shared_ptr<QorNamedMemBlock> getImpulse (int slot) override
    {
        ++reads;
        return find (slot).block;
    }

    // Building a panel may read slots as well, so a test sets this to 0 just before the call it
    // measures.
    int reads = 0;

private:
    // Looks up without inserting, so asking about an unused slot gives an empty name, size 0 and a
    // null block and leaves the map as it was.
    Slot find (int slot) const
    {
        const auto it = slots.find (slot);
        return it != slots.end() ? it->second : Slot {};
    }
    // Keyed by the slot number counted from 0. The popup menu's item ids are one higher.
    std::map<int, Slot> slots;
};

// The content is all zeros, so two calls with the same name and size give separate objects with
// equal content. The impulse tests use this for a second copy of B.
std::shared_ptr<QorNamedMemBlock> impulseOf (const juce::String& name, int bytes)
{
    return std::make_shared<QorNamedMemBlock> (name, juce::MemoryBlock ((size_t) bytes, true));
}

class SelectorPanelsTest : public LookAndFeelTest
{
protected:
    // The look and feel has to stand before show() builds the first panel.
    void SetUp() override { makeDefault (LookAndFeelKind::Standard); }
    // Undoes show() from the outside in: the panel leaves its parent, then the panel and the
    // parameter editors are released, and the base class's own teardown comes last.
    void TearDown() override
    {
        // Null in a test that never called show(), such as the one that makes its panels straight
        // from the registry.
        if (panel != nullptr)
            owner.paramsPanel.removeChildComponent (panel.get());
        panel.reset();
        owner.paramEditors.clear();
        // The store pointer is static and would outlive the fixture, while the store it points to
        // is a member of the derived fixture. It has to be cleared before that member is
        // destroyed.
        QorParamIrControl::setImpulseSlots (nullptr);
        LookAndFeelTest::TearDown();
    }

    // Gives each caller its own switched-on copy, so a test may change values or drop parameters
    // without touching the catalogue.
    std::shared_ptr<QorEffectInfo> catalogueEffect (QorEffectTypeId id) const
    {
        const auto& entry = catalogue.getEffect (id);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_NE (entry, nullptr) << std::hex << id;
        auto effect = QorEffectInfo::clone (*entry);
        effect->on = 1.0f;
        return effect;
    }

    /** The registry's panel for the effect, initialised and laid out at its face's size. */
    template <typename Panel>
    Panel& show (const std::shared_ptr<QorEffectInfo>& effect, int width = 1400, int height = 330)
    {
        // A second call within one test replaces the first panel. References to the earlier panel
        // or its editors must not be used after this.
        if (panel != nullptr)
            owner.paramsPanel.removeChildComponent (panel.get());
        panel.reset();
        owner.paramEditors.clear();
        // Kept for parameter(), which then reads the same object that the panel edits.
        shown = effect;
        panel = QorEffectEditorRegistry::getInstance().make (owner, effect);
        // Fails the test when the registry made a panel of another class than the caller named.
        auto* typed = dynamic_cast<Panel*> (panel.get());
        EXPECT_NE (typed, nullptr);
        // The parameter editors exist only after this call. Background and strips do not need it,
        // as the first test shows by asking for them without it.
        panel->init();
        // The parent is 40 pixels taller than the panel, which sits below that band at y = 40.
        owner.paramsPanel.setBounds (0, 0, width, height + 40);
        owner.paramsPanel.addAndMakeVisible (*panel);
        panel->toBack();
        panel->setBounds (0, 40, width, height);
        return *typed;
    }

    /** The parameter at an index of the shown effect. */
    std::shared_ptr<QorParamInfo> parameter (int index) const
    {
        // Searches by the parameter's own number, which is not its place in the vector: the
        // phaser's list has number 4 but comes first. Gives null when the effect has no such
        // parameter.
        for (const auto& p : shown->parameters)
            if (p->number == index)
                return p;
        return nullptr;
    }

    const QorEffectFactory catalogue { nullptr };
    // Declared before the panel, so it is destroyed after it.
    TestPanelOwner owner;
    std::shared_ptr<QorEffectInfo> shown;
    std::shared_ptr<QorEffectEditor> panel;
};

TEST_F (SelectorPanelsTest, EachPanelAnswersTheStripsOfItsControlsWithTheirPictures)
{
    // Maps a control id to the index of its picture. An id that is not in the map must get no
    // strip at all.
    struct Row
    {
        QorEffectTypeId id;
        int background;
        std::map<int, int> strips;
    };
    // Kept apart from the table because a loop adds its ten lamps. The id led is left out on
    // purpose: this panel must answer it with null.
    std::map<int, int> hd { { 0, 1279 }, { 1, 1147 }, { 2, 1148 }, { 3, 1148 }, { 4, 1145 }, { 5, 1145 }, { 6, 1145 }, { 7, 1145 },
                            { fs, 1154 }, { assign, 1142 }, { menu, 1152 }, { prev, 1153 }, { next, 1151 }, { open, 1150 } };
    // All ten lamps share one picture. This has to run before the rows are built, because the row
    // copies the map.
    for (int k = 0; k < 10; ++k)
        hd[QorControlId::indicatorLed + k] = 1146;
    const Row rows[] {
        { 0x3E0000, 1156, { { 0, 1279 }, { 1, 1158 }, { 2, 1158 }, { 3, 1158 }, { 4, 1158 }, { fs, 1164 }, { led, 1159 }, { assign, 1157 },
                            { menu, 1162 }, { prev, 1163 }, { next, 1161 }, { open, 1160 } } },
        { 0x120000, 1141, { { 0, 1279 }, { 1, 1155 }, { 2, 1155 }, { 3, 1149 }, { 4, 1149 }, { 5, 1149 }, { 6, 1149 }, { fs, 1154 },
                            { assign, 1142 }, { menu, 1152 }, { prev, 1153 }, { next, 1151 }, { open, 1150 } } },
        { 0x120100, 1143, hd },
        { 0x1B0000, 1247, { { 0, 1249 }, { 1, 1249 }, { 2, 1249 }, { 3, 1249 }, { 5, 1249 }, { 4, 1279 }, { fs, 1254 }, { led, 1255 },
                            { assign, 1248 }, { menu, 1252 }, { prev, 1253 }, { next, 1251 }, { open, 1250 } } },
        { 0x160000, 1256, { { 0, 1258 }, { 1, 1258 }, { 2, 1258 }, { 3, 1258 }, { 4, 1279 }, { fs, 1263 }, { led, 1264 }, { assign, 1257 },
                            { menu, 1261 }, { prev, 1262 }, { next, 1260 }, { open, 1259 } } },
    };
    // Starts with ids that no panel has, among them the one just past the last of the ten lamps.
    std::vector<int> probed { -1, 8, 9, 1024, 8191, 8196, QorControlId::channelSwitch, QorControlId::indicatorLed + 10 };
    // 0 to 7 covers the panel with the most parameters. Every panel is asked for all of them, so
    // the impulse panel, which ends at 4, must answer null for 5, 6 and 7.
    for (int i = 0; i < 8; ++i)
        probed.push_back (i);
    for (int id : { fs, led, assign, menu, prev, next, open })
        probed.push_back (id);
    for (int k = 0; k < 10; ++k)
        probed.push_back (QorControlId::indicatorLed + k);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::toHexString (row.id));
        // A bare record with nothing but the type: picture and strips have to follow from the type
        // alone, without parameters and without init().
        auto effect = std::make_shared<QorEffectInfo>();
        effect->typeId = row.id;
        const auto made = QorEffectEditorRegistry::getInstance().make (owner, effect);
        ASSERT_NE (dynamic_cast<QorSelectorDisplayEditor*> (made.get()), nullptr);
        EXPECT_EQ (made->getBackgroundImage(), row.background);
        for (int id : probed)
        {
            SCOPED_TRACE (id);
            const auto strip = made->createControlImageStrip (id);
            const auto expected = row.strips.find (id);
            if (expected == row.strips.end())
            {
                // The panel must decline ids it does not own, not fall back to some default
                // picture.
                EXPECT_EQ (strip, nullptr);
                continue;
            }
            // ASSERT, because the strip and then its image are dereferenced next.
            ASSERT_NE (strip, nullptr);
            ASSERT_TRUE (strip->hasImage());
            EXPECT_EQ (strip->getResourceImage()->getIndex(), expected->second);
        }
    }
}

TEST_F (SelectorPanelsTest, TheSelectorKeepsItsListEditorAndTheCabinetsMicrophoneKnobsLoseTheirBubble)
{
    struct Row
    {
        QorEffectTypeId id;
        // The number of the parameter whose editor serves as the screen.
        int selector;
        // True when the selector holds a memory block, false when it is an enum list.
        bool impulse;
        std::vector<int> vertical;  // sliders without bubble
        std::vector<int> noBubble;  // rotary knobs without bubble
    };
    const Row rows[] { { 0x3E0000, 0, true, {}, {} },
                       { 0x120000, 0, false, { 1, 2 }, {} },
                       { 0x120100, 0, false, {}, { 1, 2, 3 } },
                       { 0x1B0000, 4, false, {}, {} },
                       { 0x160000, 4, false, {}, {} } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::toHexString (row.id));
        auto& p = show<QorSelectorDisplayEditor> (catalogueEffect (row.id));
        // Must hold before the loop, which uses one position for both vectors.
        ASSERT_EQ (owner.paramEditors.size(), shown->parameters.size());
        for (size_t i = 0; i < shown->parameters.size(); ++i)
        {
            const auto& editor = owner.paramEditors[i];
            // The position pairs editor with parameter; the number is what the table's columns
            // refer to.
            const int index = shown->parameters[i]->number;
            SCOPED_TRACE (index);
            EXPECT_EQ (editor->getParamInfo(), shown->parameters[i]) << "made in the effect's order";
            EXPECT_EQ (editor->getParentComponent(), &p);
            EXPECT_FALSE (editor->getBounds().isEmpty());
            if (index == row.selector)
            {
                EXPECT_EQ (p.getSelectorEditor(), editor.get());
                if (row.impulse)
                {
                    auto* block = dynamic_cast<QorParamEditorMemBlock*> (editor.get());
                    ASSERT_NE (block, nullptr);
                    // The selector carries a paint function of the panel's, so the screen is drawn
                    // in place of an ordinary combo box.
                    EXPECT_TRUE (block->getSelector().hasPaintFunction());
                }
                else
                {
                    auto* list = dynamic_cast<QorParamEditorEnum*> (editor.get());
                    ASSERT_NE (list, nullptr);
                    EXPECT_TRUE (list->getSelector().hasPaintFunction());
                }
                // The selector has no knob, so the slider checks below do not apply to it.
                continue;
            }
            auto* num = dynamic_cast<QorParamEditorNum*> (editor.get());
            ASSERT_NE (num, nullptr);
            auto& knob = num->getKnob();
            const bool vertical = std::find (row.vertical.begin(), row.vertical.end(), index) != row.vertical.end();
            // A vertical slider goes without a bubble too. In the cabinet HD, number 1 is rotary
            // and quiet, while number 4 is rotary and keeps its bubble.
            const bool quiet = vertical || std::find (row.noBubble.begin(), row.noBubble.end(), index) != row.noBubble.end();
            EXPECT_EQ (knob.getSliderStyle(), vertical ? juce::Slider::LinearVertical : juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (knob.isPopupDisplayEnabled(), ! quiet);
            // Where the bubble is on, its parent is the owner's component and not the panel, so it
            // is not clipped at the panel's edge.
            EXPECT_EQ (knob.getPopupDisplayParent(), quiet ? nullptr : &owner.getOwnerComponent());
            EXPECT_EQ (knob.bubbleOutlineColour, quiet ? juce::Colour (0x00000000) : juce::Colour (QorEffectEditor::bubbleOutlineColour));
        }
        // The three buttons show where their pictures say.
        for (auto* button : { p.getPreviousButton(), p.getNextButton(), p.getOpenButton() })
        {
            ASSERT_NE (button, nullptr);
            EXPECT_TRUE (button->isVisible());
            // The bounds come from the strip for the panel's present size, so the buttons move and
            // scale with the panel.
            EXPECT_EQ (button->getBounds(), button->getStrip()->getControlBounds (p.getWidth(), p.getHeight()));
        }
    }
}

/** Previous and next at every kind of place in each list: the enabled states, what a press
    selects, and that the edit reaches the owner once the click has returned. */
TEST_F (SelectorPanelsTest, PreviousAndNextFollowTheListsItemOrderAndGreyOutAtItsEnds)
{
    struct Case
    {
        QorEffectTypeId id;
        int selector;
        int startIndex;   // the list position selected first
        bool prevEnabled, nextEnabled;
        // The position after the press. At an end of the list it equals startIndex, which marks a
        // press that must change nothing.
        int afterPrev, afterNext;
    };
    // The cabinet HD lists its models out of value order: value 0 is its last item.
    const Case cases[] {
        { 0x1B0000, 4, 0, false, true, 0, 1 }, { 0x1B0000, 4, 1, true, true, 0, 2 },  { 0x1B0000, 4, 2, true, true, 1, 3 },
        { 0x1B0000, 4, 3, true, false, 2, 3 }, { 0x160000, 4, 0, false, true, 0, 1 },  { 0x160000, 4, 2, true, false, 1, 2 },
        { 0x120100, 0, 8, true, false, 7, 8 }, { 0x120100, 0, 0, false, true, 0, 1 },  { 0x120000, 0, 17, true, false, 16, 17 },
        { 0x120000, 0, 5, true, true, 4, 6 },
    };
    for (const auto& c : cases)
    {
        // Each direction gets a fresh panel, so both presses start from startIndex.
        for (const bool forward : { false, true })
        {
            SCOPED_TRACE (juce::String::toHexString (c.id) + " at " + juce::String (c.startIndex) + (forward ? " next" : " previous"));
            auto effect = catalogueEffect (c.id);
            auto& p = show<QorSelectorDisplayEditor> (effect);
            auto* list = dynamic_cast<QorParamEditorEnum*> (p.getSelectorEditor());
            ASSERT_NE (list, nullptr);
            auto& box = list->getSelector();
            // Item ids are the value plus one, since a JUCE combo box keeps id 0 for no selection.
            // In the cabinet HD, position 8 has id 1 and therefore sets value 0.
            list->setValue (box.getItemId (c.startIndex) - 1);
            // Refreshes the screen at once instead of waiting for the message loop, so the start
            // state can be checked directly.
            p.updateDisplay();
            EXPECT_EQ (p.getPreviousButton()->isEnabled(), c.prevEnabled);
            EXPECT_EQ (p.getNextButton()->isEnabled(), c.nextEnabled);
            const auto firstLine = p.getDisplayFirstLine();
            EXPECT_EQ (firstLine, box.getItemText (c.startIndex));

            // Taken after the start value was set, so only the press is counted.
            const int changesBefore = owner.editorValueChanges;
            (forward ? p.getNextButton() : p.getPreviousButton())->onClick();
            const int expected = forward ? c.afterNext : c.afterPrev;
            // The box moves inside the click itself; only the report to the owner comes later.
            EXPECT_EQ (box.getSelectedItemIndex(), expected);
            EXPECT_EQ (owner.editorValueChanges, changesBefore) << "the edit arrives after the click";
            if (expected == c.startIndex)
            {
                // onClick() is called directly and so runs even on a grey button. The marker is
                // posted after the press, so once it has run, any edit the press had posted would
                // have arrived.
                bool markerRan = false;
                juce::MessageManager::callAsync ([&markerRan] { markerRan = true; });
                ASSERT_TRUE (pumpMessagesUntil ([&] { return markerRan; }));
                EXPECT_EQ (owner.editorValueChanges, changesBefore) << "nothing to change";
                continue;
            }
            // Waits for exactly one more change.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.editorValueChanges == changesBefore + 1; }));
            // The parameter stores the value, not the position, hence the item id less one.
            EXPECT_EQ (parameter (c.selector)->getRoundedValue(), box.getItemId (expected) - 1);
            // The text may follow the edit with a delay, so it is waited for; the button states
            // are checked after it.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getDisplayFirstLine() == box.getItemText (expected); }));
            // Greying goes by the position in the list, not by the value.
            EXPECT_EQ (p.getPreviousButton()->isEnabled(), expected > 0);
            EXPECT_EQ (p.getNextButton()->isEnabled(), expected < box.getNumItems() - 1);
        }
    }
}

TEST_F (SelectorPanelsTest, TheScreenFollowsAValueSetFromOutsideAsAnUndoDoes)
{
    auto& cab = show<QorIrCabGuitarMonoExEditor> (catalogueEffect (0x120100));
    EXPECT_EQ (cab.getModelText(), "Roland JC120 (4x12\")");
    // The centre editor takes an undone value over without notification.
    for (const auto& editor : owner.paramEditors)
    {
        // Value 10 belongs to a list of only nine items, so values here have gaps and cannot be
        // used as positions.
        if (editor->getParamInfo()->number == 0)
            editor->setValue (10);
        if (editor->getParamInfo()->number == 3)
            editor->setValue (2);
    }
    // No updateDisplay() here: the panel has to notice the new value by itself while messages are
    // pumped.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return cab.getModelText() == "ENGL Pro (4x12\")"; }));
    // Distance 2 lights lamp 9: four lamps for the microphone and three for the position come
    // first, and 4 + 3 + 2 = 9.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return cab.getLed (9)->getToggleState(); }));
    EXPECT_EQ (cab.getDistanceText(), QorParamEditorBase::getEditorValueText (*parameter (3)));
    EXPECT_TRUE (cab.getNextButton()->isEnabled());
}

TEST_F (SelectorPanelsTest, TheCabinetScreensNameModelMicrophonePositionAndDistance)
{
    auto& plain = show<QorIrCabGuitarMonoEditor> (catalogueEffect (0x120000));
    // The expected texts come from the parameter itself, so a renamed entry in the catalogue does
    // not break the test. The checks for empty texts keep two empty strings from passing as equal.
    EXPECT_EQ (plain.getModelText(), QorParamEditorEnum::getEnumText (*parameter (0), parameter (0)->getRoundedValue()));
    EXPECT_FALSE (plain.getModelText().isEmpty());
    EXPECT_EQ (plain.getPositionText(), QorParamEditorEnum::getEnumText (*parameter (1), parameter (1)->getRoundedValue()));
    EXPECT_EQ (plain.getDistanceText(), QorParamEditorEnum::getEnumText (*parameter (2), parameter (2)->getRoundedValue()));
    EXPECT_FALSE (plain.getPositionText().isEmpty());
    EXPECT_NE (plain.getPositionEditor(), nullptr);
    EXPECT_NE (plain.getDistanceEditor(), nullptr);

    // The microphone by the second parameter's rounded value, from the panel's own table.
    const std::pair<double, const char*> microphones[] { { 0.0, "Dynamic 57" }, { 1.0, "Dynamic 421" }, { 2.0, "Condenser 414" },
                                                         { 2.6, "Ribbon 160" }, { 4.0, "" }, { -1.0, "" } };
    for (const auto& [value, name] : microphones)
    {
        SCOPED_TRACE (value);
        // A new copy each time round, because the loop below cuts the parameter list short.
        auto effect = catalogueEffect (0x120100);
        effect->parameters[1]->value = value;
        EXPECT_EQ (QorIrCabGuitarMonoExEditor::getMicrophoneName (*effect), name);
        // Leaves only the model. The missing microphone then counts as 0 and names the first
        // entry.
        effect->parameters.resize (1);
        EXPECT_EQ (QorIrCabGuitarMonoExEditor::getMicrophoneName (*effect), "Dynamic 57");
    }

    auto effect = catalogueEffect (0x120100);
    effect->parameters[1]->value = 2;  // "Mic Model"
    effect->parameters[2]->value = 0;  // "Mic Position"
    effect->parameters[3]->value = 2;  // "Mic Distance"
    // The values are set before the panel is built, so the screen and lamps must pick them up from
    // init() on.
    auto& hd = show<QorIrCabGuitarMonoExEditor> (effect);
    EXPECT_EQ (hd.getModelText(), "Roland JC120 (4x12\")");
    EXPECT_EQ (hd.getMicrophoneText(), "Condenser 414");
    EXPECT_EQ (hd.getPositionText(), QorParamEditorEnum::getEnumText (*parameter (2), 0));
    EXPECT_EQ (hd.getDistanceText(), QorParamEditorEnum::getEnumText (*parameter (3), 2));

    // Writes the lamps as a string, lamp 0 first: four for the microphone, three for the position,
    // three for the distance.
    const auto lit = [&hd] {
        juce::String s;
        for (int k = 0; k < QorIrCabGuitarMonoExEditor::numLeds; ++k)
            s << (hd.getLed (k)->getToggleState() ? "1" : "0");
        return s;
    };
    for (int k = 0; k < QorIrCabGuitarMonoExEditor::numLeds; ++k)
    {
        ASSERT_NE (hd.getLed (k), nullptr);
        EXPECT_TRUE (hd.getLed (k)->isVisible());
        EXPECT_EQ (hd.getLed (k)->getBounds(), hd.getLed (k)->getStrip()->getControlBounds (hd.getWidth(), hd.getHeight()));
    }
    // Microphone 2 lights lamp 2, position 0 lights lamp 4 and distance 2 lights lamp 9.
    EXPECT_EQ (lit(), "0010" "100" "001");

    // Off: every lamp dark; on again: the same lamps lit.
    owner.onOff.setOn (false, juce::dontSendNotification);
    // Both the owner's switch and the effect's own value change, and the switch notifies nobody.
    // The panel has to pick the state up by itself while messages are pumped.
    effect->on = 0.0f;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return lit() == "0000000000"; }));
    owner.onOff.setOn (true, juce::dontSendNotification);
    effect->on = 1.0f;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return lit() == "0010100001"; }));

    // A missing parameter counts as 0; a value outside a group lights none of it.
    effect->parameters[3]->value = 7;
    // Drops the distance, the last of the first four parameters. Its group goes from lamp 9 back
    // to its first lamp, 7, while the distance text becomes empty instead of naming value 0.
    effect->parameters.resize (3);
    hd.updateDisplay();
    EXPECT_EQ (lit(), "0010" "100" "100");
    EXPECT_EQ (hd.getDistanceText(), "");
}

TEST_F (SelectorPanelsTest, FontsScaleWithTheSelectorsHeightAndFallBackWithoutOne)
{
    auto& impulse = show<QorImpulseResponseEditor> (catalogueEffect (0x3E0000));
    const float h = (float) impulse.getSelectorEditor()->getHeight();
    // A selector without height would make the scaled sizes below meaningless.
    ASSERT_GT (h, 10.0f);
    // The size is 24 at a selector height of 97 and scales linearly, so half the height gives 12.
    EXPECT_FLOAT_EQ (impulse.getDisplayFont().getHeight(), 24.0f * h / 97.0f);
    EXPECT_TRUE (impulse.getDisplayFont().isBold());

    // This replaces the impulse panel; the reference to it is not used from here on.
    auto& chorus = show<QorBiChorusEditor> (catalogueEffect (0x1B0000));
    const float hc = (float) chorus.getSelectorEditor()->getHeight();
    // The chorus screen is a single low line, so its reference height is 40, not 97.
    EXPECT_FLOAT_EQ (chorus.getDisplayFont().getHeight(), 24.0f * hc / 40.0f);
    EXPECT_EQ (chorus.getDisplayText(), QorParamEditorEnum::getEnumText (*parameter (4), parameter (4)->getRoundedValue()));
    EXPECT_FALSE (chorus.getDisplayText().isEmpty());

    auto& cab = show<QorIrCabGuitarMonoEditor> (catalogueEffect (0x120000));
    const float hm = (float) cab.getSelectorEditor()->getHeight();
    EXPECT_FLOAT_EQ (cab.getModelFont().getHeight(), 24.0f * hm / 97.0f);
    // The cabinet's three fonts scale with the same height, so 24, 20 and 16 keep their ratio at
    // any panel size.
    EXPECT_FLOAT_EQ (cab.getValueFont().getHeight(), 20.0f * hm / 97.0f);
    EXPECT_FLOAT_EQ (cab.getLabelFont().getHeight(), 16.0f * hm / 97.0f);
    EXPECT_TRUE (cab.getModelFont().isBold());
    EXPECT_FALSE (cab.getLabelFont().isBold());

    // A phaser record without its "Model": no selector, the default fonts, both buttons grey.
    auto effect = catalogueEffect (0x160000);
    // The model is the first entry although its number is 4. Only this test's copy loses it.
    effect->parameters.erase (effect->parameters.begin());
    auto& phaser = show<QorPhaserEditor> (effect);
    EXPECT_EQ (phaser.getSelectorEditor(), nullptr);
    EXPECT_EQ (owner.paramEditors.size(), effect->parameters.size());
    // Without a selector there is no height to scale by, so the plain 24 is used.
    EXPECT_FLOAT_EQ (phaser.getDisplayFont().getHeight(), 24.0f);
    EXPECT_FALSE (phaser.getPreviousButton()->isEnabled());
    EXPECT_FALSE (phaser.getNextButton()->isEnabled());
    EXPECT_EQ (phaser.getDisplayText(), "");
    // Both presses must return without touching the absent selector; reaching the end of the test
    // is the check.
    phaser.getNextButton()->onClick();
    phaser.getOpenButton()->onClick();
}

/** Renders the selector's screen as the panel shows it. */
juce::Image renderScreen (QorSelectorDisplayEditor& p)
{
    auto* control = p.getSelectorControl();
    // Cleared to transparent, so any alpha found later was put there by the painting.
    juce::Image image (juce::Image::ARGB, control->getWidth(), control->getHeight(), true);
    juce::Graphics g (image);
    // Paints the control with its children straight into the image, which needs no window.
    control->paintEntireComponent (g, false);
    return image;
}

// Mostly opaque, with green above 160 and more than 32 ahead of both red and blue. Opaque 0x90,
// 0xee, 0x90 passes, since 238 exceeds 144 + 32; white fails because no channel leads.
bool isScreenGreen (juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getGreen() > 0xa0 && c.getGreen() > c.getRed() + 0x20 && c.getGreen() > c.getBlue() + 0x20;
}

TEST_F (SelectorPanelsTest, TheScreensDrawTheirLinesAndTextsInLightGreenAndDimWhileOff)
{
    struct Row
    {
        QorEffectTypeId id;
        bool line;          // a line across at the split
        // 0 for the screens without a line, where it is not looked at.
        int split;          // 1: H / 2, 2: 2H / 3
        bool upright;       // a line down from the split at W / 2 - 1
    };
    const Row rows[] { { 0x3E0000, true, 1, false }, { 0x120000, true, 1, true }, { 0x120100, true, 2, true },
                       { 0x1B0000, false, 0, false }, { 0x160000, false, 0, false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::toHexString (row.id));
        auto effect = catalogueEffect (row.id);
        auto& p = show<QorSelectorDisplayEditor> (effect);
        // The effect comes switched on from catalogueEffect(), so this is the lit screen.
        const auto on = renderScreen (p);
        const int w = on.getWidth(), h = on.getHeight();
        ASSERT_GT (w, 20);
        ASSERT_GT (h, 10);
        int green = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                green += isScreenGreen (on.getPixelAt (x, y)) ? 1 : 0;
        if (row.line)
        {
            // Multiplies before dividing, which matters in whole numbers: a height of 50 gives 33,
            // where 2 * (h / 3) would give 32.
            const int s = row.split == 1 ? h / 2 : 2 * h / 3;
            // Both edges and a point between show that the line spans the full width. The middle
            // is avoided because the upright stands there.
            for (int x : { 0, w / 4, w - 1 })
                EXPECT_TRUE (isScreenGreen (on.getPixelAt (x, s - 1))) << x;
            // Three rows below the line the left side is no longer green, so it is a thin line and
            // not a filled area.
            EXPECT_FALSE (isScreenGreen (on.getPixelAt (2, s + 2)));
            if (row.upright)
            {
                // Halfway between split and bottom: with a height of 90 and the split at 60, row
                // 75.
                EXPECT_TRUE (isScreenGreen (on.getPixelAt (w / 2 - 1, (s + h) / 2)));
            }
        }
        // The impulse screen has no name to show without a stored impulse.
        if (row.id != 0x3E0000)
        {
            EXPECT_GT (green, w) << "a text is drawn";
        }

        // Only the effect's value changes and no messages are pumped, so the painting itself must
        // read it each time.
        effect->on = 0.0f;
        const auto off = renderScreen (p);
        // Every third pixel both ways is enough to find a gap in the veil and keeps the loop
        // short.
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3)
            {
                const auto c = off.getPixelAt (x, y);
                // 0x99 is 60 percent. The image starts transparent, so even pixels without text or
                // line must get this much alpha from the veil.
                ASSERT_GE (c.getAlpha(), 0x99) << "the whole screen is veiled";
                ASSERT_FALSE (isScreenGreen (c));
            }
    }
}

/** The impulse panel over a store: A in slot 0, B in slots 2 and 3 (one impulse twice), a slot
    that cannot be read in 4 and C in 6. */
class ImpulsePanelTest : public SelectorPanelsTest
{
protected:
    // The store is filled before it is announced, and both happen before a test builds its panel.
    void SetUp() override
    {
        SelectorPanelsTest::SetUp();
        store.put (0, a);
        store.put (2, b);
        // A separate object with the same name, size and zero content as b, so it has the same
        // hash and counts as the same impulse.
        store.put (3, impulseOf ("B", 300));
        store.putUnreadable (4, "Broken");
        store.put (6, c);
        QorParamIrControl::setImpulseSlots (&store);
    }

    // Sets block and hash together, since the parameter's value identifies the block it holds.
    // Null stands for no impulse, with the value 0.
    QorImpulseResponseEditor& showHolding (std::shared_ptr<QorNamedMemBlock> block)
    {
        auto effect = catalogueEffect (0x3E0000);
        effect->parameters[0]->memoryBlock = block;
        effect->parameters[0]->value = block != nullptr ? block->getHash() : 0;
        return show<QorImpulseResponseEditor> (effect);
    }

    // Names and sizes all differ, so the index alone is enough to tell the three apart.
    std::shared_ptr<QorNamedMemBlock> a = impulseOf ("A", 100), b = impulseOf ("B", 300), c = impulseOf ("C", 200);
    SelectorTestSlots store;
};

TEST_F (ImpulsePanelTest, TheListTicksEveryCopyAndCountsFromTheFirst)
{
    auto& p = showHolding (b);
    const auto list = p.buildImpulseList();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (list.menu); it.next();)
        items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isTicked ? " *" : ""));
    // Ids are the slot number plus one, so slots 0, 2, 3, 4 and 6 appear as 1, 3, 4, 5 and 7.
    // Empty slots are left out, while the unreadable one is still listed by its name.
    EXPECT_EQ (items, juce::StringArray ({ "1 A", "3 B *", "4 B *", "5 Broken", "7 C" }));
    // A position in the list counted from 0, not a slot or an item id: the first B is the second
    // entry.
    EXPECT_EQ (list.firstTicked, 1);
    EXPECT_EQ (list.count, 5);
    EXPECT_EQ (p.getDisplayText(), "B");
    EXPECT_TRUE (p.getPreviousButton()->isEnabled());
    EXPECT_TRUE (p.getNextButton()->isEnabled());

    // Only the slots whose stored name and size give the held block's hash are read.
    store.reads = 0;
    p.updateDisplay();
    // Slots 2 and 3. A, Broken and C are ruled out by name and size, so their files stay closed.
    EXPECT_EQ (store.reads, 2);
}

TEST_F (ImpulsePanelTest, ASlotThatMayHoldTheImpulseIsDecidedByItsFile)
{
    // Slot 7's index names B at B's size but its file cannot be read; slot 8's index holds no
    // name, and its file is B; slot 9's is B under a name of spaces.
    store.putUnreadable (7, "B", 300);
    // With no usable name the index cannot rule the slot out, so the file has to be opened to
    // decide.
    store.putUnnamed (8, b);
    store.putUnnamed (9, b, "   ");
    auto& p = showHolding (b);
    // Reset after the panel is up, so only the list built next is counted.
    store.reads = 0;
    const auto list = p.buildImpulseList();
    juce::StringArray ticked;
    for (juce::PopupMenu::MenuItemIterator it (list.menu); it.next();)
        if (it.getItem().isTicked)
            ticked.add (juce::String (it.getItem().itemID));
    // Item ids again, so slots 2, 3, 8 and 9. Slot 7 matches by its index but is not ticked,
    // because its file gives nothing to confirm it.
    EXPECT_EQ (ticked, juce::StringArray ({ "3", "4", "9", "10" }));
    // Five files are opened for four ticks; the extra one is the failed read of slot 7.
    EXPECT_EQ (store.reads, 5) << "slots 2, 3, 7, 8 and 9";
}

TEST_F (ImpulsePanelTest, PreviousAndNextStepThroughTheStoreAndGreyOutAtItsEnds)
{
    struct Case
    {
        const char* holding;   // "" for an impulse in no slot, "-" for none
        bool prevEnabled, nextEnabled;
        // Null even where the button is enabled in two cases. From C, previous lands on Broken,
        // which cannot be read. From B, next goes from the first ticked entry to the second copy
        // of B, which is the same impulse.
        const char* afterPrev; // the impulse the parameter holds once the step arrived; null: unchanged
        const char* afterNext;
    };
    const Case cases[] {
        { "", false, true, nullptr, "A" },  { "-", false, true, nullptr, "A" }, { "A", false, true, nullptr, "B" },
        { "B", true, true, "A", nullptr },  { "C", true, false, nullptr, nullptr },
    };
    for (const auto& c : cases)
        for (const bool forward : { false, true })
        {
            SCOPED_TRACE (juce::String (c.holding) + (forward ? " next" : " previous"));
            const juce::String holding (c.holding);
            // this->c is the fixture's impulse C; plain c is the loop's case here and hides it.
            auto block = holding == "-" ? nullptr : holding.isEmpty() ? impulseOf ("Elsewhere", 50)
                                                  : holding == "A" ? a : holding == "B" ? b : this->c;
            auto& p = showHolding (block);
            EXPECT_EQ (p.getPreviousButton()->isEnabled(), c.prevEnabled);
            EXPECT_EQ (p.getNextButton()->isEnabled(), c.nextEnabled);
            // The name comes from the held block, so an impulse that is in no slot is still shown.
            EXPECT_EQ (p.getDisplayText(), block != nullptr ? block->getName() : juce::String());

            const int before = owner.editorValueChanges;
            (forward ? p.getNextButton() : p.getPreviousButton())->onClick();
            const char* expected = forward ? c.afterNext : c.afterPrev;
            bool markerRan = false;
            juce::MessageManager::callAsync ([&markerRan] { markerRan = true; });
            // When nothing should change, the marker alone ends the wait; otherwise the edit must
            // have arrived as well.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return markerRan && (expected == nullptr || owner.editorValueChanges > before); }));
            auto& param = *shown->parameters[0];
            if (expected == nullptr)
            {
                EXPECT_EQ (owner.editorValueChanges, before);
                // Compares pointers: the very same block must stay, not an equal copy.
                EXPECT_EQ (param.memoryBlock, block);
                continue;
            }
            EXPECT_EQ (owner.editorValueChanges, before + 1);
            ASSERT_NE (param.memoryBlock, nullptr);
            EXPECT_EQ (param.memoryBlock->getName(), expected);
            // Block and hash must change together, or the parameter would name one impulse and
            // hold another.
            EXPECT_EQ (param.value, param.memoryBlock->getHash());
            ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getDisplayText() == expected; }));
        }
}

TEST_F (ImpulsePanelTest, WithoutAnOpenDeviceTheListIsEmptyAndBothButtonsGrey)
{
    // Takes the store away that SetUp() announced, before the panel is built.
    QorParamIrControl::setImpulseSlots (nullptr);
    auto& p = showHolding (a);
    EXPECT_EQ (p.buildImpulseList().count, 0);
    EXPECT_FALSE (p.getPreviousButton()->isEnabled());
    EXPECT_FALSE (p.getNextButton()->isEnabled());
    EXPECT_EQ (p.getDisplayText(), "A") << "the parameter's impulse is still named";
    // Called directly, so the handler runs although the button is grey, and it must cope with
    // having no store.
    p.getNextButton()->onClick();
    bool markerRan = false;
    juce::MessageManager::callAsync ([&markerRan] { markerRan = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return markerRan; }));
    // Each test gets a fresh fixture, so the owner's counter starts at 0 and no earlier value is
    // needed.
    EXPECT_EQ (owner.editorValueChanges, 0);
}
} // namespace selectorpanels
} // namespace
} // namespace qor::test
