// The equaliser editor on screen, with the message loop running: the presets call-out its button
// opens, a preset loaded from it rebuilding the editor, the bubble going after a release, and the
// equaliser's own notification timer after edits.
#include "common/dsp/MultiBandEQ.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/eq/MultiBandEQEditor.h"
#include "common/ui/eq/MultiBandEQPresets.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cmn::MultiBandEQ;
using cmn::MultiBandEQEditor;
using qor::test::pumpMessagesUntil;

// Counts the equaliser's notifications.
struct EqListener : MultiBandEQ::Listener
{
    // Both handlers count instead of setting a flag, so a test can tell one merged notification
    // from several.
    void eqBandsChanged (MultiBandEQ*) override { ++bandsChanged; }
    void eqParamsChanged (MultiBandEQ*) override { ++paramsChanged; }
    int bandsChanged = 0, paramsChanged = 0;
};

class EQEditorOnScreen : public qor::test::LookAndFeelTest
{
protected:
    // The editor is built here and not as a member initialiser, so the look-and-feel, the test app
    // and the equaliser declared below already exist when its constructor runs.
    void SetUp() override
    {
        editor = std::make_unique<MultiBandEQEditor> (eq);
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        // Call-outs go first, and the message loop runs until their list is empty, so that no open
        // dialog outlasts the editor whose button opened it.
        cmn::CallOutDialog::dismissAllModalCallOuts();
        pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); });
        // Members are destroyed after TearDown has returned, so without this reset the editor
        // would still exist while the base fixture takes its own state down.
        editor.reset();
        LookAndFeelTest::TearDown();
    }

    cmn::BaseLookAndFeel& lf = makeDefault (qor::test::LookAndFeelKind::Standard);
    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    std::shared_ptr<MultiBandEQ> eq = std::make_shared<MultiBandEQ> (10);
    std::unique_ptr<MultiBandEQEditor> editor;
};

TEST_F (EQEditorOnScreen, PresetsButtonOpensTheCallOutAndALoadRebuildsTheEditor)
{
    // A stored preset with band 2 at +9 dB and the equaliser switched off.
    {
        // The equaliser's own writer fills the preset element, so the test fixes no more of the
        // stored format than the root, the child's tag and its name attribute.
        MultiBandEQ source (10);
        source.setBandGainDb (2, 9.0);
        source.setActive (false);
        juce::XmlElement root ("eq_presets");
        auto* preset = root.createNewChildElement ("preset");
        preset->setAttribute ("name", "Bright");
        source.writeToXml (*preset);
        app->getSettings()->setValue ("eq_presets", &root);
    }

    auto& button = editor->getPresetsButton();
    // The handler is called directly and the loop is not pumped before the next line, so the
    // call-out has to be open by the time this returns.
    editor->buttonClicked (&button);
    const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    EXPECT_EQ (callOuts[0]->getTargetArea(), button.getScreenBounds());
    auto* dialog = dynamic_cast<cmn::MultiBandEQPresets*> (&callOuts[0]->getContent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "EQ Presets");

    // The old control is gone (its address may come back for the new one, so watch the old).
    juce::Component::SafePointer<juce::Component> before (editor->getBandControl (2));
    // A SafePointer turns null when its component is deleted. It must be non-null here, or the
    // null check after the load would prove nothing.
    ASSERT_NE (before, nullptr);
    ASSERT_TRUE (dialog->loadPreset ("Bright"));
    EXPECT_EQ (before, nullptr);
    EXPECT_NE (editor->getBandControl (2), nullptr);
    EXPECT_NEAR (20.0 * std::log10 (eq->getBand (2)->getGain()), 9.0, 1e-3);
    const auto* column = editor->getBandControl (2);
    // The point is 10 pixels high, so adding 5 gives its centre in editor coordinates. Component
    // positions are whole pixels, hence the half-pixel tolerance.
    EXPECT_NEAR ((float) (column->getY() + column->dot.getY() + 5), editor->yForDb (9.0f), 0.5f);
    EXPECT_FALSE (editor->getEnableButton().getToggleState());
}

TEST_F (EQEditorOnScreen, BubbleGoesAfterTheRelease)
{
    auto& dot = editor->getBandControl (5)->dot;
    const auto centre = dot.getLocalBounds().toFloat().getCentre();
    qor::test::sendMouseDown (dot, centre);
    qor::test::sendMouseDrag (dot, centre, centre + juce::Point<float> (0.0f, -20.0f));
    ASSERT_NE (editor->getPopup(), nullptr);
    EXPECT_TRUE (editor->getPopup()->isShowing());

    qor::test::sendMouseUp (dot, centre, centre);
    // The release leaves the bubble up; it goes later, when its one-second timer fires, which
    // needs the running message loop.
    ASSERT_NE (editor->getPopup(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return editor->getPopup() == nullptr; }, 5000));
}

TEST_F (EQEditorOnScreen, EditsEndInOneParamsNotificationThatKeepsTheCurves)
{
    EqListener listener;
    eq->addListener (&listener);
    // Two Q steps and a type change follow each other with no loop between them, so their
    // notifications can merge into the single one counted below.
    editor->getBandControl (1)->adjustQ (0.2f);
    editor->getBandControl (1)->adjustQ (0.2f);
    editor->getTypeBox (4)->setSelectedId (6, juce::sendNotificationSync);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.paramsChanged > 0; }));
    EXPECT_EQ (listener.paramsChanged, 1);
    EXPECT_EQ (listener.bandsChanged, 0);
    EXPECT_TRUE (editor->getTypeBox (4)->getTooltip().contains ("Low Shelf filter"));
    eq->removeListener (&listener);
}
} // namespace
