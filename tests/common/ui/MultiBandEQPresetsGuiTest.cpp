// The equaliser's presets against a real equaliser and the test service object's settings: the
// stored form under "eq_presets", reading what others wrote, duplicates, the proposed name, the
// call-out the editor opens, and the dialog panel's Return through a window's peer.
#include "common/dsp/MultiBandEQ.h"
#include "common/ui/dialogs/AppDialogPanel.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/eq/MultiBandEQPresets.h"
#include "common/ui/widgets/AppTextEditor.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/support/PostedMessages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cmn::MultiBandEQ;
using cmn::MultiBandEQPresets;
using qor::test::pumpMessagesUntil;

using qor::test::deliverPosted;
// Counts the equaliser's notifications.
struct EqListener : MultiBandEQ::Listener
{
    // Counts every call, so a test can expect exactly one notification for a load and none for a
    // failed one.
    void eqBandsChanged (MultiBandEQ*) override { ++bandsChanged; }
    void eqParamsChanged (MultiBandEQ*) override {}
    int bandsChanged = 0;
};

double gainDbOf (const MultiBandEQ& eq, int band)
{
    return 20.0 * std::log10 (eq.getBand (band)->getGain());
}

// The "preset" element that the store writes for an equaliser state.
std::unique_ptr<juce::XmlElement> presetElement (const juce::String& name, const MultiBandEQ& eq)
{
    auto element = std::make_unique<juce::XmlElement> ("preset");
    element->setAttribute ("name", name);
    eq.writeToXml (*element);
    return element;
}

// The shared fixture. GoogleTest builds a new one for each test, so each starts with its own app
// object and ten-band equaliser. Presets are put into the settings before a MultiBandEQPresets is
// constructed, because the tests expect the new object to know them at once.
class EQPresetsStore : public ::testing::Test
{
protected:
    void TearDown() override
    {
        cmn::CallOutDialog::dismissAllModalCallOuts();
        // Dismissing is followed by pumping messages until the list of call-outs is empty, so that
        // none is still open when the app and the equaliser are destroyed.
        pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); });
    }

    juce::PropertiesFile& settings() { return *app->getSettings(); }

    void storeXml (const juce::String& text) { settings().setValue ("eq_presets", text); }

    // Stores presets of the given names, preset i with band 2 at i dB.
    void storePresets (const juce::StringArray& names)
    {
        MultiBandEQ source (10);
        juce::XmlElement root ("eq_presets");
        for (int i = 0; i < names.size(); ++i)
        {
            // One equaliser is reused for all the presets; presetElement captures its state at
            // each turn. The index thus becomes the gain, which lets tests tell presets of the
            // same name apart: in { "Dup", "Other", "Dup" } the two have 0 and 2 dB.
            source.setBandGainDb (2, (double) i);
            // The parent element takes ownership of its children, hence the release.
            root.addChildElement (presetElement (names[i], source).release());
        }
        settings().setValue ("eq_presets", &root);
    }

    // Declared before the equaliser, so it is destroyed after it.
    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    std::shared_ptr<MultiBandEQ> eq = std::make_shared<MultiBandEQ> (10);
};

TEST_F (EQPresetsStore, SavingWritesTheWholeListIntoTheSettingsFile)
{
    MultiBandEQPresets presets (eq);
    EXPECT_EQ (presets.getName(), "EQ Presets");
    // With nothing stored, the proposed number starts at 1.
    EXPECT_EQ (presets.getNameEditor().getText(), "EQ Settings 1");

    eq->setBandGainDb (4, 7.5);
    eq->setOutputGainDb (-3.0f);
    ASSERT_TRUE (presets.savePreset ("Warm"));
    // The equaliser changes between the two saves, so the first preset can only keep 7.5 dB if
    // saving took a copy of the state.
    eq->setBandGainDb (4, -2.0);
    ASSERT_TRUE (presets.savePreset ("Cut"));
    presets.savePresetList();

    // Read back from the file itself, not from the object in memory.
    ASSERT_TRUE (app->getSettings()->getFile().existsAsFile());
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile reread (app->getSettings()->getFile(), options);
    const auto root = reread.getXmlValue ("eq_presets");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "eq_presets");
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("name"), "Warm");
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("name"), "Cut");
    // The equaliser has not changed since "Cut" was saved, so an element built from it now must
    // match the stored one. Passing false makes the order of attributes count as well.
    EXPECT_TRUE (root->getChildElement (1)->isEquivalentTo (presetElement ("Cut", *eq).get(), false));

    // The first preset holds the state it was saved with.
    MultiBandEQ warm (10);
    warm.readFromXml (*root->getChildElement (0));
    EXPECT_NEAR (gainDbOf (warm, 4), 7.5, 1e-3);
    EXPECT_NEAR (20.0 * std::log10 (warm.getOutputGain()), -3.0, 1e-3);
}

TEST_F (EQPresetsStore, AWriteThenReadGivesTheSameNamesAndElements)
{
    storePresets ({ "A", "B", "C" });
    // Taken before any preset object exists, as the reference for both the rewritten setting and
    // the elements read later.
    const auto before = settings().getXmlValue ("eq_presets");
    {
        MultiBandEQPresets presets (eq);
        EXPECT_EQ (presets.getPresetNames(), juce::StringArray ({ "A", "B", "C" }));
        presets.savePresetList();
    }
    const auto after = settings().getXmlValue ("eq_presets");
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false));

    // A second object reads what the first one wrote, which closes the round trip.
    MultiBandEQPresets again (eq);
    ASSERT_EQ (again.getPresets().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (again.getPresets()[(size_t) i]->xml->isEquivalentTo (before->getChildElement (i), false));
}

// One stored text and the names expected from it, in order. The label becomes the last part of the
// test's name, so it may hold only letters, digits and underscores.
struct StoredCase
{
    const char* label;
    juce::String value;
    juce::StringArray names;
};

class EQPresetsReading : public EQPresetsStore, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P (EQPresetsReading, SkipsWhatIsNotANamedPreset)
{
    // Has to come before the constructor, since the list is checked straight after it with no
    // reload.
    storeXml (GetParam().value);
    MultiBandEQPresets presets (eq);
    EXPECT_EQ (presets.getPresetNames(), GetParam().names);
    EXPECT_EQ (presets.getPresets().size(), (size_t) GetParam().names.size());
    EXPECT_EQ (presets.getPresetList().items, GetParam().names);
}

// In "skipped", the preset without a name, the one with an empty name and the "other" element are
// dropped, while "PRESET" is accepted, so the tag is matched regardless of case. "duplicates"
// shows that reading keeps repeated names in their order.
INSTANTIATE_TEST_SUITE_P (
    Values, EQPresetsReading,
    ::testing::Values (
        StoredCase { "missing", {}, {} }, StoredCase { "empty", "<eq_presets/>", {} },
        StoredCase { "notXml", "eq presets", {} },
        StoredCase { "skipped",
                     "<eq_presets><preset/><preset name=\"\"><eq_fx/></preset><other name=\"X\"/>"
                     "<PRESET name=\"Upper\"><eq_fx/></PRESET><preset name=\"Kept\"><eq_fx/></preset></eq_presets>",
                     { "Upper", "Kept" } },
        StoredCase { "duplicates",
                     "<eq_presets><preset name=\"A\"/><preset name=\"B\"/><preset name=\"A\"/></eq_presets>",
                     { "A", "B", "A" } }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (EQPresetsStore, NamelessPresetsAreNeverWritten)
{
    storeXml ("<eq_presets><preset name=\"\"/><preset name=\"A\"><eq_fx/></preset></eq_presets>");
    MultiBandEQPresets presets (eq);
    // The list is written back without any edit, so the nameless element disappears merely by
    // being read and saved: two stored elements become one.
    presets.savePresetList();
    const auto root = settings().getXmlValue ("eq_presets");
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("name"), "A");
}

TEST_F (EQPresetsStore, LoadReadsTheFirstOfTheNameAndTellsTheListeners)
{
    storePresets ({ "Zero", "Dup", "Two", "Dup" }); // band 2 at 0, 1, 2 and 3 dB
    MultiBandEQPresets presets (eq);
    EqListener listener;
    eq->addListener (&listener);

    // "Dup" is stored at index 1 and index 3; reading 1 dB rather than 3 dB shows that the first
    // match is taken.
    EXPECT_TRUE (presets.loadPreset ("Dup"));
    EXPECT_NEAR (gainDbOf (*eq, 2), 1.0, 1e-3);
    EXPECT_EQ (listener.bandsChanged, 1);

    EXPECT_TRUE (presets.loadPreset ("Two"));
    EXPECT_NEAR (gainDbOf (*eq, 2), 2.0, 1e-3);
    // The equaliser belongs to the fixture and outlives this local listener, so the listener must
    // be removed before the test body ends.
    eq->removeListener (&listener);
}

TEST_F (EQPresetsStore, DeleteRemovesTheFirstOfTheName)
{
    storePresets ({ "Dup", "Other", "Dup" });
    MultiBandEQPresets presets (eq);
    // Removes index 0, after which "Other" moves to the front and the later "Dup" follows it.
    EXPECT_TRUE (presets.deletePreset ("Dup"));
    ASSERT_EQ (presets.getPresets().size(), 2u);
    EXPECT_EQ (presets.getPresets()[0]->name, "Other");
    EXPECT_EQ (presets.getPresets()[1]->name, "Dup");

    // What remains under the name is the later preset (band 2 at 2 dB).
    EXPECT_TRUE (presets.loadPreset ("Dup"));
    EXPECT_NEAR (gainDbOf (*eq, 2), 2.0, 1e-3);
}

TEST_F (EQPresetsStore, UnknownNamesChangeNothing)
{
    storePresets ({ "Flat" });
    MultiBandEQPresets presets (eq);
    // Set before the listener is added, so this change is not counted. The 4 dB would be lost if a
    // failed load touched the equaliser.
    eq->setBandGainDb (5, 4.0);
    EqListener listener;
    eq->addListener (&listener);

    // Differs from the stored "Flat" only in case, so loading compares names exactly.
    EXPECT_FALSE (presets.loadPreset ("flat"));
    EXPECT_FALSE (presets.loadPreset (""));
    EXPECT_FALSE (presets.deletePreset ("Missing"));
    EXPECT_EQ (listener.bandsChanged, 0);
    EXPECT_NEAR (gainDbOf (*eq, 5), 4.0, 1e-3);
    ASSERT_EQ (presets.getPresets().size(), 1u);
    EXPECT_EQ (presets.getPresets()[0]->name, "Flat");
    eq->removeListener (&listener);
}

TEST_F (EQPresetsStore, SavingUnderAStoredNameReplacesItInItsPlace)
{
    storePresets ({ "A", "B", "C" });
    MultiBandEQPresets presets (eq);
    // The stored presets were made with band 7 untouched, so -6 dB there marks the new contents of
    // "B".
    eq->setBandGainDb (7, -6.0);
    ASSERT_TRUE (presets.savePreset ("B"));

    ASSERT_EQ (presets.getPresets().size(), 3u);
    EXPECT_EQ (presets.getPresets()[1]->name, "B");
    EXPECT_TRUE (presets.getPresets()[1]->xml->isEquivalentTo (presetElement ("B", *eq).get(), false));
    EXPECT_EQ (presets.getPresets()[2]->name, "C");
}

TEST_F (EQPresetsStore, ProposesANameIgnoringCaseButSavesComparingExactly)
{
    storePresets ({ "EQ Settings 1", "eq settings 2" });
    auto* presets = new MultiBandEQPresets (eq);
    // Both stored names count as taken although the second is in lower case, so 1 and 2 are passed
    // over and 3 is proposed.
    EXPECT_EQ (presets->getNameEditor().getText(), "EQ Settings 3");
    // The call-out takes over the panel, which is why the test creates it with new and never
    // deletes it.
    new cmn::CallOutDialog::Callback (presets->getName(), presets, {}, nullptr);
    // Becomes null when the panel is deleted, which is how the test sees that saving has closed
    // the call-out.
    juce::Component::SafePointer<MultiBandEQPresets> safe (presets);

    presets->getNameEditor().setText ("eq settings 1", false);
    // Calls the handler directly instead of simulating a click. The panel may be deleted from here
    // on, so only the safe pointer is used afterwards.
    presets->buttonClicked (&presets->getSaveButton());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return safe == nullptr; }));
    deliverPosted();
    // "eq settings 1" is not exactly "EQ Settings 1", so no question about overwriting appears and
    // the preset is appended as the third.
    EXPECT_TRUE (app->alerts().shown.empty());

    const auto root = settings().getXmlValue ("eq_presets");
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("name"), "eq settings 1");
}

TEST_F (EQPresetsStore, OverwritingAfterTheQuestionKeepsThePlace)
{
    storePresets ({ "A", "B" });
    auto* presets = new MultiBandEQPresets (eq);
    new cmn::CallOutDialog::Callback (presets->getName(), presets, {}, nullptr);
    juce::Component::SafePointer<MultiBandEQPresets> safe (presets);

    // The stored "A" has band 2 at 0 dB, so finding 9 dB at the end proves that it was
    // overwritten.
    eq->setBandGainDb (2, 9.0);
    presets->getNameEditor().setText ("A", false);
    presets->buttonClicked (&presets->getSaveButton());
    // The name matches exactly this time, so the save waits for an answer. The alert has to be
    // shown before it can be answered.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return app->alerts().shown.size() == 1; }));
    // Answers the first alert shown with the result 1, on which the panel saves and closes.
    app->alerts().answer (0, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return safe == nullptr; }));

    const auto root = settings().getXmlValue ("eq_presets");
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("name"), "A");
    MultiBandEQ reread (10);
    reread.readFromXml (*root->getChildElement (0));
    EXPECT_NEAR (gainDbOf (reread, 2), 9.0, 1e-3);
}

TEST_F (EQPresetsStore, TheEditorsCallOutPointsAtItsButton)
{
    juce::Component window;
    window.setBounds (100, 100, 300, 200);
    // The window needs a place on the desktop so that the button inside it has real screen bounds
    // for the call-out to point at.
    window.addToDesktop (0);
    window.setVisible (true);
    juce::TextButton button ("EQ Presets");
    button.setBounds (20, 20, 80, 24);
    window.addAndMakeVisible (button);

    MultiBandEQPresets::showCallOut (eq, button);
    const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    auto* bubble = callOuts[0];
    EXPECT_EQ (bubble->getTargetArea(), button.getScreenBounds());
    auto* content = dynamic_cast<MultiBandEQPresets*> (&bubble->getContent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getName(), "EQ Presets");
    EXPECT_GT (bubble->getTitleHeight(), 0);

    // Closed here because the window and the button are locals, gone before TearDown runs.
    cmn::CallOutDialog::dismissAllModalCallOuts();
    EXPECT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
}

// A panel with a text field and two row buttons, the second the default.
class ReturnPanel : public cmn::AppDialogPanel
{
public:
    // The counter belongs to the test, so it can still be read after the panel has been deleted.
    explicit ReturnPanel (int& presses) : AppDialogPanel ("Return"), pressed (presses)
    {
        firstButton = std::make_unique<juce::TextButton> ("One");
        secondButton = std::make_unique<juce::TextButton> ("Two");
        for (auto* b : { firstButton.get(), secondButton.get() })
        {
            b->addListener (this);
            addAndMakeVisible (b);
            rowButtons.push_back (b);
        }
        // Points at a button that secondButton owns. Return is expected to press this one, and
        // only its handler counts.
        defaultButton = secondButton.get();
        addAndMakeVisible (field);
        const auto size = updateLayout (getPreferredContentWidth());
        setSize (size.x, size.y);
    }
    juce::Point<int> layoutContent (int width) override
    {
        field.setBounds (10, 10, width - 20, 24);
        // The field is 24 high with 10 above and below, which makes 44. At a width of 300 it would
        // be 280 wide.
        return { width, 44 };
    }
    void secondButtonClicked() override { ++pressed; }

    cmn::AppTextEditor field;
    int& pressed;
};

// The parameter says whether Shift is held with Return.
class DialogPanelReturnGui : public EQPresetsStore, public ::testing::WithParamInterface<bool>
{
};

TEST_P (DialogPanelReturnGui, ReturnInTheFieldPressesTheDefaultButtonAndCloses)
{
    const bool withShift = GetParam();
    int presses = 0;
    auto* panel = new ReturnPanel (presses);
    juce::Component::SafePointer<ReturnPanel> safe (panel);
    auto& bubble = (new cmn::CallOutDialog::Callback ("Return", panel, {}, nullptr))->getDialog();
    panel->field.grabKeyboardFocus();
    // The key goes in through the window's peer, which passes it to the focused component, so the
    // field must have the focus first.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->field.hasKeyboardFocus (false); }));

    auto* peer = bubble.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto modifiers = withShift ? juce::ModifierKeys::shiftModifier : 0;
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey, modifiers, 0));

    if (withShift)
    {
        // Delivers what the key press may have posted, so a delayed close would be noticed before
        // the checks that nothing happened.
        deliverPosted();
        EXPECT_EQ (presses, 0);
        EXPECT_NE (safe, nullptr);
    }
    else
    {
        // Checked without pumping: the press happens within handleKeyPress, whereas the panel's
        // deletion may come later and is waited for.
        EXPECT_EQ (presses, 1);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return safe == nullptr; }));
    }
}

INSTANTIATE_TEST_SUITE_P (Shift, DialogPanelReturnGui, ::testing::Bool());
} // namespace
