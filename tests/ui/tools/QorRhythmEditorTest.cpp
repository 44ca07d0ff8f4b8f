/*
 * Checks the rhythm page and its denominator slider through their public calls, a fake audio
 * device and a pumped message queue. A page takes its records from a settings file, hands the
 * current pattern to the transport's player, and changes its controls when the player's reports
 * come back as messages. Tests therefore change something, pump until the report has arrived, and
 * only then compare the page with the player. Destroying the page writes the records back, so a
 * test that reads the file resets the page first. Layout and painting are checked against metrics
 * and panel areas read from the live page, not against fixed pixel positions.
 */
#include "ui/tools/QorRhythmEditor.h"

#include "common/app/AppBase.h"
#include "common/audio/DeviceCallbackChain.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/QorCommandId.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/QorTransport.h"
#include "transport/rhythm/QorRhythmPlayer.h"
#include "ui/tools/QorBeatIndicator.h"
#include "ui/tools/QorRhythmSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qor
{
namespace
{
using test::LookAndFeelKind;

/** The page with its layout metrics open to the test. */
class ProbedRhythmPage : public QorRhythmEditor
{
public:
    using QorRhythmEditor::QorRhythmEditor;

    // The fields are filled by position in metrics(), so the two orders must stay in step. Note
    // the pairs whose names differ: control takes tallRow, button takes buttonSize and knob takes
    // wideButton.
    struct Metrics
    {
        int mx, my, row, control, button, knob;
    };
    Metrics metrics() const { return { innerMarginX, innerMarginY, rowHeight, tallRow, buttonSize, wideButton }; }
};

/** Delivers everything posted so far, twice: a player's report and the transport's notice. */
void deliverPosts()
{
    // Each round posts a marker behind whatever is already queued and pumps until the marker runs,
    // so everything ahead of it has been handled. A handler in the first round may post a message
    // of its own, which lands behind the first marker; the second round picks that up.
    for (int round = 0; round < 2; ++round)
    {
        bool seen = false;
        juce::MessageManager::callAsync ([&seen] { seen = true; });
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen; }));
    }
}

// Builds a property file's XML, with PROPERTIES as its root, and replaces the default settings
// file with it. Call it before makePage(), because a page that already exists keeps the records it
// has.
void writeRhythmCfg (const juce::StringPairArray& values)
{
    juce::PropertySet set;
    for (const auto& key : values.getAllKeys())
        set.setValue (key, values[key]);
    const auto text = set.createXml ("PROPERTIES")->toString();
    ASSERT_TRUE (QorRhythmSettings::getDefaultFile().replaceWithText (text));
}

// Returns the first category of that name, or null when none matches, so callers check the result
// before use. The type must be one that findType knows, since its result is dereferenced at once.
std::shared_ptr<const QorRhythmCategory> categoryNamed (int type, const juce::String& name)
{
    for (const auto& category : QorRhythmPatterns::getInstance().findType (type)->categories)
        if (category->name == name)
            return category;
    return nullptr;
}

// Gives each test an app, a running fake device and a transport on the device's callback chain,
// but no page: tests call makePage() themselves, so they can write a settings file first.
class RhythmPage : public test::LookAndFeelTest
{
public:
    void SetUp() override
    {
        lf = &makeDefault (LookAndFeelKind::Base);
        // The tap command is registered before any page exists, because the tap button's tooltip
        // is expected to show this name and, later, the key mapped to it.
        juce::ApplicationCommandInfo info (toCommandID (QorCommandId::TapTempo));
        info.setInfo ("Tap tempo", "Tap tempo", "Tools : Rhythm player", 0);
        app->getCommandManager().registerCommand (info);
        device.openWith (2, 2);
        device.start (&chain);
    }

    // The page goes first, while the transport, the device and the look and feel are still there
    // for its destructor. What it or the player posted is delivered next, before the device stops
    // and the base class tears down. A test may have reset the page already; the second reset then
    // does nothing.
    void TearDown() override
    {
        page.reset();
        deliverPosts();
        device.stop();
        LookAndFeelTest::TearDown();
    }

    // Reset the old page before calling this again if its records matter: the assignment builds
    // the new page before it destroys the old one, and the old one saves only on destruction. The
    // size is fixed here so that layout and painting have real bounds to work with.
    ProbedRhythmPage& makePage (bool withTransport = true)
    {
        page = std::make_unique<ProbedRhythmPage> (QorToolsEditor::Services { withTransport ? transport : nullptr, nullptr, nullptr });
        page->setBounds (0, 0, 1000, 240);
        return *page;
    }

    std::unique_ptr<test::TestApp> app = test::TestApp::create();
    cmn::BaseLookAndFeel* lf = nullptr;
    // Declaration order matters from here on: the chain is built on the lock and the transport on
    // the chain, and destruction runs in reverse, so the page, declared last, is the first to go.
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<QorTransport> transport = std::make_shared<QorTransport> (chain);
    test::FakeAudioIODevice device;
    std::unique_ptr<ProbedRhythmPage> page;
};

//==============================================================================
TEST (DenominatorSlider, MovesThroughThePowersOfTwoInSixthsOfItsLength)
{
    QorRhythmEditor::DenominatorSlider slider;
    slider.setRange (1.0, 32.0, 1.0);
    // The six powers from 1 to 32 each own a sixth of the length, with the upper edge included. So
    // 1/6 still gives 1, while 0.2, just inside the second sixth, gives 2. Proportion 0 has no
    // sixth below it and counts as the first.
    struct Row { double proportion, value; };
    for (auto r : { Row { 0.0, 1 }, Row { 1.0 / 6.0, 1 }, Row { 0.2, 2 }, Row { 1.0 / 3.0, 2 }, Row { 0.4, 4 }, Row { 0.5, 4 },
                    Row { 0.6, 8 }, Row { 2.0 / 3.0, 8 }, Row { 0.75, 16 }, Row { 5.0 / 6.0, 16 }, Row { 0.9, 32 }, Row { 1.0, 32 } })
        EXPECT_EQ (slider.proportionOfLengthToValue (r.proportion), r.value) << r.proportion;
    // The way back gives the upper edge of the value's sixth: 4 is the third power, so 3/6 = 0.5.
    // As that is exactly where the next sixth begins, the round trip checks that rounding does not
    // push a value on to its neighbour.
    struct Back { double value, proportion; };
    for (auto r : { Back { 1, 1.0 / 6.0 }, Back { 2, 1.0 / 3.0 }, Back { 4, 0.5 }, Back { 8, 2.0 / 3.0 }, Back { 16, 5.0 / 6.0 }, Back { 32, 1.0 } })
    {
        EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (r.value), r.proportion) << r.value;
        EXPECT_EQ (slider.proportionOfLengthToValue (slider.valueToProportionOfLength (r.value)), r.value) << r.value;
    }
}

TEST (DenominatorSlider, SnapsBetweenPowersInTheDirectionItMoved)
{
    QorRhythmEditor::DenominatorSlider slider;
    slider.setRange (1.0, 32.0, 1.0);
    // The result depends on the current value as well as the attempted one. An attempt of 6
    // becomes 8 when coming from 4 but 4 when coming from 8. An attempt that is already a power
    // stays as it is, as with 8 to 8 or 2 to 1.
    struct Row { double current, attempted, snapped; };
    for (auto r : { Row { 4, 5, 8 }, Row { 4, 3, 2 }, Row { 4, 6, 8 }, Row { 8, 6, 4 }, Row { 16, 17, 32 }, Row { 32, 31, 16 },
                    Row { 2, 3, 4 }, Row { 8, 8, 8 }, Row { 1, 2, 2 }, Row { 2, 1, 1 }, Row { 16, 12, 8 } })
    {
        // The current value must be in place before snapValue is called, since the direction is
        // judged from it.
        slider.setValue (r.current, juce::dontSendNotification);
        EXPECT_EQ (slider.snapValue (r.attempted, juce::Slider::notDragging), r.snapped) << r.current << " -> " << r.attempted;
    }
}

TEST_F (RhythmPage, DenominatorButtonsAndTypingStepThroughThePowersOfTwo)
{
    auto& p = makePage();
    auto& den = p.getDenominatorSlider();
    ASSERT_TRUE (den.isVisible());
    ASSERT_EQ (den.getValue(), 4.0);

    juce::Button* inc = nullptr;
    juce::Button* dec = nullptr;
    juce::Label* box = nullptr;
    // The slider's parts are reachable only as child components, so they are picked by type. The
    // first button found is taken as the increment and the next as the decrement; the clicks below
    // fail if that order changes.
    for (auto* child : den.getChildren())
    {
        if (auto* b = dynamic_cast<juce::Button*> (child))
            (inc == nullptr ? inc : dec) = b;
        if (auto* l = dynamic_cast<juce::Label*> (child))
            box = l;
    }
    ASSERT_NE (inc, nullptr);
    ASSERT_NE (dec, nullptr);
    ASSERT_NE (box, nullptr);

    // triggerClick only posts the click, hence the pump. Waiting for any change, and then
    // comparing the value, makes a wrong step show up as a wrong number and not as a timeout.
    inc->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return den.getValue() != 4.0; }));
    EXPECT_EQ (den.getValue(), 8.0);
    dec->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return den.getValue() != 8.0; }));
    EXPECT_EQ (den.getValue(), 4.0);
    dec->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return den.getValue() != 4.0; }));
    EXPECT_EQ (den.getValue(), 2.0);

    // The same text gives two results because typing snaps by direction too: 6 typed at 4 goes up
    // to 8, and 6 typed at 8 goes down to 4.
    den.setValue (4.0, juce::dontSendNotification);
    box->setText ("6", juce::sendNotificationSync);
    EXPECT_EQ (den.getValue(), 8.0);
    box->setText ("6", juce::sendNotificationSync);
    EXPECT_EQ (den.getValue(), 4.0);
}

//==============================================================================
TEST_F (RhythmPage, WithoutAFileShowsTheDefaultMetronomeAndHandsItToThePlayer)
{
    auto& p = makePage();
    EXPECT_EQ (p.currentTypeId, 1);
    EXPECT_EQ (p.metronomePattern, QorRhythmPatterns::getDefaultPattern());
    EXPECT_EQ (p.drumsPattern, *QorRhythmPatterns::getDefaultDrumsPattern());
    // The player is expected to hold the pattern after clamping, so the page's own record is
    // clamped before the two are compared.
    EXPECT_EQ (transport->getRhythmPlayer()->getPattern(), QorPatternChange::clamp (p.metronomePattern));
    EXPECT_EQ (p.getTempoSlider().getValue(), 120.0);
    EXPECT_EQ (p.getNumeratorSlider().getValue(), 4.0);
    EXPECT_EQ (p.getDenominatorSlider().getValue(), 4.0);
    EXPECT_TRUE (p.getAccentSwitch().getToggleState());
    EXPECT_EQ (p.getTitle(), "Rhythm player");
}

TEST_F (RhythmPage, StoredDrumsComeBackWithTheirMixAndGoToThePlayer)
{
    juce::StringPairArray values;
    values.set ("type.id", "2");
    values.set ("drums.id", "1104");
    // -50 dB lies outside the bass slider's range of -12 to 12. The record and the player must
    // keep -50 while the slider can only show -12, so showing a stored value must not write the
    // slider's limit back into the record.
    values.set ("drums.bass.db", "-50");
    values.set ("drums.treb.db", "5");
    values.set ("drums.reverb", "0.25");
    values.set ("drums.pan", "-0.5");
    values.set ("drums.gain.db", "-6");
    writeRhythmCfg (values);

    auto& p = makePage();
    EXPECT_EQ (p.currentTypeId, 2);
    EXPECT_EQ (p.drumsPattern.id, 1104);
    EXPECT_EQ (p.drumsPattern.bassDb, -50.0);
    const auto played = transport->getRhythmPlayer()->getPattern();
    EXPECT_EQ (played.id, 1104);
    EXPECT_EQ (played.bassDb, -50.0);
    EXPECT_EQ (p.getBassSlider().getValue(), -12.0);
    EXPECT_EQ (p.getTrebleSlider().getValue(), 5.0);
    // Reverb and pan are stored as fractions and shown as percentages: 0.25 becomes 25 and -0.5
    // becomes -50.
    EXPECT_EQ (p.getReverbSlider().getValue(), 25.0);
    EXPECT_EQ (p.getPanSlider().getValue(), -50.0);
    ASSERT_NE (p.getLevelMeter(), nullptr);
    EXPECT_NEAR (p.getLevelMeter()->getGainSliderValueDB(), -6.0f, 0.01f);
    EXPECT_EQ (p.getGrooveBox().getSelectedId(), 1104);
    EXPECT_EQ (p.getStyleBox().getSelectedId(), QorRhythmPatterns::getPatternById (1104).categoryId);
}

TEST_F (RhythmPage, DestroyingThePageSavesBothRecordsAndLeavesTheTransport)
{
    auto& p = makePage();
    p.metronomePattern.bpm = 31;
    p.metronomePattern.numerator = 5;
    p.drumsPattern = QorRhythmPatterns::getPatternById (1104);
    p.drumsPattern.reverb = 0.5f;
    p.currentTypeId = 2;
    // Copies are taken because the page's own records are gone after the reset, and they are
    // needed twice: against the file and against the next page.
    const auto metronome = p.metronomePattern;
    const auto drums = p.drumsPattern;
    page.reset();

    QorRhythmSettings stored;
    ASSERT_TRUE (stored.load (QorRhythmSettings::getDefaultFile()));
    EXPECT_EQ (stored.typeId, 2);
    EXPECT_EQ (stored.metronome, metronome);
    EXPECT_EQ (stored.drums, drums);

    // The transport no longer calls the page: a start reaches nobody gone.
    transport->getRhythmPlayer()->start();
    deliverPosts();
    transport->getRhythmPlayer()->stop();
    deliverPosts();

    auto& again = makePage();
    EXPECT_EQ (again.currentTypeId, 2);
    EXPECT_EQ (again.metronomePattern, metronome);
    EXPECT_EQ (again.drumsPattern, drums);
}

TEST_F (RhythmPage, WithoutATransportThereIsNoMeterAndNoStartButTheRecordsAreKept)
{
    auto& p = makePage (false);
    EXPECT_EQ (p.getLevelMeter(), nullptr);
    EXPECT_FALSE (p.getStartButton().isEnabled());
    EXPECT_FALSE (p.getStartLabel().isEnabled());
    // Without a transport the pan slider gets no room in the layout, so its bounds stay empty.
    EXPECT_TRUE (p.getPanSlider().getBounds().isEmpty());
    p.metronomePattern.bpm = 200;
    page.reset();
    QorRhythmSettings stored;
    ASSERT_TRUE (stored.load (QorRhythmSettings::getDefaultFile()));
    EXPECT_EQ (stored.metronome.bpm, 200);
}

//==============================================================================
TEST_F (RhythmPage, EachTypeShowsItsOwnControls)
{
    auto& p = makePage();
    const juce::Array<juce::Component*> metronomeOnly { &p.getLabel ("Metronome sound"), &p.getSoundBox(), &p.getLabel ("Time sign"),
                                                        &p.getNumeratorSlider(), &p.getLabel ("/"), &p.getDenominatorSlider(),
                                                        &p.getLabel ("Accent"), &p.getAccentSwitch() };
    const juce::Array<juce::Component*> drumsOnly { &p.getLabel ("Style"), &p.getStyleBox(), &p.getLabel ("Groove"), &p.getGrooveBox(),
                                                    &p.getLabel ("Bass"), &p.getBassSlider(), &p.getLabel ("Treble"), &p.getTrebleSlider(),
                                                    &p.getLabel ("Reverb"), &p.getReverbSlider() };
    const juce::Array<juce::Component*> always { &p.getTempoSlider(), &p.getLabel ("Tempo"), &p.getTypeButtons(), &p.getLabel ("Tap"),
                                                 &p.getTapButton(), &p.getPanSlider(), p.getLevelMeter() };

    // Going back to type 1 at the end shows that the drum controls are hidden again and the
    // metronome's return, not just that the first switch works.
    for (int type : { 1, 2, 1 })
    {
        // The pattern passed in decides which controls show; currentTypeId is not set here.
        p.updateControls (type == 1 ? p.metronomePattern : p.drumsPattern);
        for (auto* c : metronomeOnly)
            EXPECT_EQ (c->isVisible(), type == 1) << type << " " << c->getName();
        for (auto* c : drumsOnly)
            EXPECT_EQ (c->isVisible(), type == 2) << type;
        for (auto* c : always)
            EXPECT_TRUE (c->isVisible()) << type;
        EXPECT_EQ (p.getTypeButtons().getButtons()[0]->getToggleState(), type == 1);
        EXPECT_EQ (p.getTypeButtons().getButtons()[1]->getToggleState(), type == 2);
    }
}

TEST_F (RhythmPage, BoxesListTheSoundsAndTheGroovesOfTheStyle)
{
    auto& p = makePage();
    auto& sounds = p.getSoundBox();
    ASSERT_EQ (sounds.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (sounds.getItemText (i), "Sound " + juce::String (i + 1));
    EXPECT_EQ (sounds.getSelectedId(), p.metronomePattern.categoryId);

    const auto rock = categoryNamed (2, "Rock");
    ASSERT_NE (rock, nullptr);
    ASSERT_FALSE (rock->patterns.empty());
    p.updateControls (*rock->patterns.front());
    auto& grooves = p.getGrooveBox();
    ASSERT_EQ (grooves.getNumItems(), 13);
    EXPECT_EQ (grooves.getItemText (0), " 6 / 8,  70  bpm,  8 bar(s)");
    // Strictly rising ids mean the grooves are sorted and that none is listed twice.
    for (int i = 1; i < grooves.getNumItems(); ++i)
        EXPECT_LT (grooves.getItemId (i - 1), grooves.getItemId (i));
    EXPECT_EQ (grooves.getSelectedId(), rock->patterns.front()->id);
    EXPECT_EQ (p.getStyleBox().getSelectedId(), rock->id);
    EXPECT_EQ (p.getStyleBox().getNumItems(), (int) QorRhythmPatterns::getInstance().findType (2)->categories.size());
}

TEST_F (RhythmPage, ControlsAreSetUpAsTheyShow)
{
    auto& p = makePage();
    auto* tap = dynamic_cast<cmn::SvgDrawableButton*> (&p.getTapButton());
    ASSERT_NE (tap, nullptr);
    EXPECT_FLOAT_EQ (tap->imageOpacity, 0.64f);
    EXPECT_FALSE (tap->getWantsKeyboardFocus());
    EXPECT_EQ (tap->getTooltip(), "Tap tempo");

    // A click and the command are the same tap, each registered with the counter.
    double now = 0.0;
    // The clock reads a variable the test moves by hand, so the intervals are exact. The first
    // tap, at 300, is measured from 0 and gives 300; the second gives 700 - 300 = 400. The time is
    // set before each tap because the counter reads it when the tap is handled.
    p.setTapClock ([&now] { return now; });
    now = 300.0;
    tap->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.getTapCounter().getIntervals().size() == 1; }));
    now = 700.0;
    p.tapTempo();
    EXPECT_EQ (p.getTapCounter().getIntervals(), (std::vector<double> { 300.0, 400.0 }));
    EXPECT_EQ (p.getTapCounter().minBpm, 30.0);
    EXPECT_EQ (p.getTapCounter().maxBpm, 320.0);
    EXPECT_EQ (p.getTapCounter().maxIntervals, 20);

    const juce::KeyPress key ('t', juce::ModifierKeys::ctrlModifier, 0);
    app->getCommandManager().getKeyMappings()->addKeyPress (toCommandID (QorCommandId::TapTempo), key);
    // The tooltip follows a key mapping change through a message, so it is polled. The key's name
    // comes from getTextDescription because its wording can differ between platforms.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return tap->getTooltip() == "Tap tempo [" + key.getTextDescription() + "]"; }));

    struct Knob { juce::Slider* slider; double minimum, maximum; const char* suffix; const char* tooltip; };
    for (auto k : { Knob { &p.getBassSlider(), -12, 12, " dB", "Bass" }, Knob { &p.getTrebleSlider(), -12, 12, " dB", "Treble" },
                    Knob { &p.getReverbSlider(), 0, 100, " %", "Reverb" } })
    {
        EXPECT_EQ (k.slider->getMinimum(), k.minimum);
        EXPECT_EQ (k.slider->getMaximum(), k.maximum);
        EXPECT_EQ (k.slider->getInterval(), 1.0);
        EXPECT_EQ (k.slider->getTextValueSuffix(), k.suffix);
        EXPECT_EQ (k.slider->getTooltip(), k.tooltip);
    }
    EXPECT_EQ (p.getTempoSlider().getMinimum(), 30.0);
    EXPECT_EQ (p.getTempoSlider().getMaximum(), 320.0);
    EXPECT_EQ (p.getNumeratorSlider().getMaximum(), 32.0);

    // A click on the accent switch asks for the change; the switch shows it once the player
    // reports it, not before.
    auto& accent = p.getAccentSwitch();
    ASSERT_TRUE (accent.getToggleState());
    // Calling the listener directly leaves the button's own toggle state alone, so the record
    // changes at once while the switch can change only through the player's report. The later
    // triggerClick takes the whole path, from the button itself.
    p.buttonClicked (&accent);
    EXPECT_FALSE (p.metronomePattern.accent);
    EXPECT_TRUE (accent.getToggleState());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! accent.getToggleState(); }));
    EXPECT_FALSE (transport->getRhythmPlayer()->getPattern().accent);
    accent.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return accent.getToggleState(); }));
    EXPECT_TRUE (p.metronomePattern.accent);
    EXPECT_EQ (accent.getTooltip(), "First beat accented");
    EXPECT_TRUE (p.getTypeButtons().getButtons()[0]->getTooltip() == "Metronome");
    EXPECT_TRUE (p.getTypeButtons().getButtons()[1]->getTooltip() == "Drums");
}

TEST_F (RhythmPage, TheEqualiserColumnIsAtLeastItsWidestText)
{
    const auto widest = [] (const juce::Font& font)
    {
        // Widths are rounded up, so a text of 40.2 pixels needs 41 and is not cut off.
        int w = 0;
        for (const auto* text : { "Drums EQ", "Bass", "Middle", "Treble" })
            w = juce::jmax (w, (int) std::ceil (font.getStringWidthFloat (text)));
        return w;
    };
    auto& p = makePage();
    EXPECT_EQ (p.getEqColumnMinWidth(), widest (lf->baseFont));

    auto& other = get (LookAndFeelKind::Product);
    p.setLookAndFeel (&other);
    EXPECT_EQ (p.getEqColumnMinWidth(), widest (other.baseFont));
    // Puts the page back on the default look before teardown, so it no longer refers to the second
    // one.
    p.setLookAndFeel (nullptr);
}

TEST_F (RhythmPage, LaysOutThePanelsFromTheLiveMetrics)
{
    auto& p = makePage();
    p.updateControls (p.drumsPattern);
    p.currentTypeId = 2;
    // The page's size has not changed, so nothing would lay it out again after the type was set;
    // resized() is called by hand.
    p.resized();
    const auto m = p.metrics();
    const auto u = lf->unitWidth;
    const auto level = p.getLevelPanel().reduced (m.mx, m.my).withTrimmedTop (m.row);

    const auto tempo = p.getTempoArea();
    EXPECT_EQ (tempo.getX(), p.getLevelPanel().getRight());
    EXPECT_EQ (tempo.getWidth(), 10 * u);
    EXPECT_EQ (p.getPatternArea().getX(), tempo.getRight());
    EXPECT_EQ (p.getPatternArea().getWidth(), 24 * u);
    EXPECT_EQ (p.getEqArea().getX(), p.getPatternArea().getRight());
    // The equaliser column is as wide as the level panel's inner width, or as its widest text if
    // that is wider, plus a margin on both sides.
    EXPECT_EQ (p.getEqArea().getWidth(), juce::jmax (level.getWidth(), p.getEqColumnMinWidth()) + 2 * m.mx);
    for (const auto& area : { tempo, p.getPatternArea(), p.getEqArea() })
        EXPECT_EQ (area.getHeight(), p.getLevelPanel().getHeight());

    const auto inner = tempo.reduced (m.mx, m.my);
    EXPECT_EQ (p.getLabel ("Tempo").getBounds(), inner.withHeight (m.row));
    const auto slider = p.getTempoSlider().getBounds();
    EXPECT_EQ (slider.getWidth(), 7 * u);
    // Both roundings build on each other. With a control height of 30, the slider is 33 high, and
    // the text box gives up round(1.1 * 33) = 36 of the slider's width.
    EXPECT_EQ (slider.getHeight(), (int) std::lround (1.1 * m.control));
    EXPECT_EQ (slider.getY(), inner.getY() + m.row + 2 * m.my);
    EXPECT_EQ (slider.getX(), inner.getX() + (inner.getWidth() - slider.getWidth()) / 2);
    EXPECT_EQ (p.getTempoSlider().getTextBoxWidth(), 7 * u - (int) std::lround (1.1 * slider.getHeight()));
    EXPECT_EQ (p.getTapButton().getWidth(), m.button);
    EXPECT_EQ (p.getTapButton().getHeight(), m.button);
    EXPECT_EQ (p.getTapButton().getY(), slider.getBottom() + m.my + m.row);

    const auto pan = p.getPanSlider().getBounds();
    EXPECT_EQ (pan.getWidth(), juce::jmin (m.knob, level.getWidth()));
    EXPECT_EQ (pan.getBottom(), level.getBottom());
    const auto meter = p.getLevelMeter()->getBounds();
    EXPECT_EQ (meter.getY(), level.getY());
    // The pan knob sits at the bottom of the level panel, and the meter takes the height left
    // above it, less one margin.
    EXPECT_EQ (meter.getBottom(), pan.getY() - m.my);
    EXPECT_EQ (meter.getWidth(), juce::jmin (level.getWidth(), (int) std::lround (1.2 * m.knob)));

    const auto buttons = p.getTypeButtons().getBounds();
    EXPECT_EQ (buttons.getY(), p.getPatternArea().getY() + 2 * m.my);
    EXPECT_EQ (buttons.getWidth(), 4 * m.button);
    EXPECT_EQ (buttons.getHeight(), m.button);
    // The two boxes can share one place because the style box shows only for drums and the sound
    // box only for the metronome.
    EXPECT_EQ (p.getStyleBox().getBounds(), p.getSoundBox().getBounds());
    EXPECT_EQ (p.getStyleBox().getX(), p.getPatternArea().getX() + 4 * m.mx);
    EXPECT_EQ (p.getGrooveBox().getX(), p.getPatternArea().getX() + 4 * m.mx);
    EXPECT_EQ (p.getGrooveBox().getHeight(), m.control);

    const auto eq = p.getEqArea().reduced (m.mx, m.my);
    // Three blocks of label row, knob and margin share the height, and the knob is capped at
    // m.knob. With height 220, row 20 and margin 5, (220 - 60 - 15) / 3 = 48, so a cap of 40 gives
    // k = 40. The third knob then starts at 3 * 20 + 2 * 40 + 2 * 5 = 150.
    const auto k = juce::jmin ((eq.getHeight() - 3 * m.row - 3 * m.my) / 3, m.knob);
    EXPECT_EQ (p.getBassSlider().getBounds(), juce::Rectangle<int> (eq.getX() + (eq.getWidth() - k) / 2, eq.getY() + m.row, k, k));
    EXPECT_EQ (p.getReverbSlider().getY(), eq.getY() + 3 * m.row + 2 * k + 2 * m.my);
}

TEST_F (RhythmPage, PaintsTheEqualiserPanelOnlyForTheDrums)
{
    auto& p = makePage();
    // The panel's area is laid out for the metronome as well; only its painting depends on the
    // type. That lets the same point be compared in both images.
    const auto eq = p.getEqArea();
    ASSERT_FALSE (eq.isEmpty());
    // A point on the panel's frame, clear of every control.
    const juce::Point<int> onFrame (eq.getX() + 3, eq.getCentreY());

    const auto metronome = test::renderComponent (p, "rhythm_metronome");
    p.currentTypeId = 2;
    p.updateControls (p.drumsPattern);
    const auto drums = test::renderComponent (p, "rhythm_drums");

    EXPECT_FALSE (test::coloursMatch (metronome.getPixelAt (onFrame.x, onFrame.y), drums.getPixelAt (onFrame.x, onFrame.y)));
    // The tempo panel's frame is there in both.
    const auto tempo = p.getTempoArea();
    EXPECT_TRUE (test::coloursMatch (metronome.getPixelAt (tempo.getX() + 3, tempo.getCentreY()),
                                     drums.getPixelAt (tempo.getX() + 3, tempo.getCentreY())));
    // Within one image, the tempo frame must also differ from the spot where the equaliser frame
    // is absent. This shows that a painted frame can be told from the background at these points.
    EXPECT_FALSE (test::coloursMatch (metronome.getPixelAt (tempo.getX() + 3, tempo.getCentreY()),
                                      metronome.getPixelAt (onFrame.x, onFrame.y)));
}

//==============================================================================
TEST_F (RhythmPage, TheBeatReadoutShowsWhileTheRhythmRuns)
{
    auto& p = makePage();
    EXPECT_EQ (p.getBeatIndicator(), nullptr);

    transport->getRhythmPlayer()->start();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.getBeatIndicator() != nullptr; }));
    auto* indicator = p.getBeatIndicator();
    // A metronome's readout gets a negative bars argument, whereas a drum pattern passes its own
    // bar count.
    EXPECT_EQ (indicator->getBarsArgument(), -8);
    EXPECT_EQ (indicator->getMaskText(), "-");
    EXPECT_TRUE (indicator->isVisible());
    EXPECT_EQ (indicator->getParentComponent(), &p);
    EXPECT_FALSE (indicator->getBounds().isEmpty());
    EXPECT_GE (indicator->getY(), p.getTapButton().getBottom());
    EXPECT_TRUE (p.getTempoArea().contains (indicator->getBounds()));

    // The same metre and length keep it; another rebuilds it.
    p.updateBeatIndicator (true);
    EXPECT_EQ (p.getBeatIndicator(), indicator);
    p.metronomePattern.numerator = 3;
    p.updateBeatIndicator (true);
    // The readout is fetched from the page again because the change of metre replaces it, and the
    // earlier pointer must not be used after that.
    ASSERT_NE (p.getBeatIndicator(), nullptr);
    EXPECT_EQ (p.getBeatIndicator()->getNumerator(), 3);

    transport->getRhythmPlayer()->stop();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.getBeatIndicator() == nullptr; }));
}

TEST_F (RhythmPage, ADrumsReadoutCountsBarsAndThePageGoesWhileItRuns)
{
    auto& p = makePage();
    // Setting the type alone is enough here: the readout is built when the player reports its
    // start, and it then follows the drums record.
    p.currentTypeId = 2;
    transport->getRhythmPlayer()->start();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.getBeatIndicator() != nullptr; }));
    EXPECT_EQ (p.getBeatIndicator()->getBarsArgument(), p.drumsPattern.bars);
    EXPECT_EQ (p.getBeatIndicator()->getTooltip(), "bar : beat");
    page.reset(); // the readout's thread ends with it
    // The player outlives the page, so it is stopped here with no page left to hear it; TearDown
    // delivers whatever this posts.
    transport->getRhythmPlayer()->stop();
}
} // namespace
} // namespace qor
