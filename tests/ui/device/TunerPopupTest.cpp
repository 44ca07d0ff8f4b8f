// The tuner window itself: the lamp scale, the arrows and the note as painted, the reference
// field and the mute button with their settings, and the repaint rule for repeated readings.
#include "engine/QorCommandId.h"
#include "ui/device/QorTunerPopup.h"
#include "ui/device/QorTunerWindowOpener.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using test::pumpMessagesUntil;

// Drives the tuner popup with readings, typed text, clicks and key presses, then checks its state,
// its stored settings and the pixels it paints. The fixture makes a fresh application for each
// test and clears both tuner settings. Pixel tests paint into an image and probe points worked out
// from the popup's own geometry functions. Effects that arrive through the message loop are
// awaited by pumping it, and posted messages are flushed before the application goes.
constexpr int windowWidth = 400, windowHeight = 240;

// Posts a marker and pumps until it has run. Messages are delivered in order, so whatever was
// posted before the marker has been handled by then. ASSERT_TRUE returns from this function only,
// which is why it must return void.
void flushPosted()
{
    bool done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done; }));
}

// Counts deliveries, not sends: a ChangeBroadcaster merges several change messages that are still
// pending into one callback.
struct ChangeCounter : juce::ChangeListener
{
    int changes = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
};

// Counts the repaints a reading asks for instead of posting them.
struct CountingPopup : QorTunerPopup
{
    int repaints = 0;
    void repaintAsync() override { ++repaints; }
};

bool isInk (juce::Colour c)
{
    // A tolerance of 2 per channel absorbs rounding in the renderer. A pixel on a soft edge, well
    // mixed with the face colour, falls outside it. Alpha is not compared.
    const juce::Colour ink (QorTunerPopup::inkColour);
    return std::abs (c.getRed() - ink.getRed()) <= 2 && std::abs (c.getGreen() - ink.getGreen()) <= 2
           && std::abs (c.getBlue() - ink.getBlue()) <= 2;
}

// The face between the gradient's two ends: bright, nothing like the ink.
bool isFace (juce::Colour c)
{
    // Red and green have only a lower limit, but blue has an upper one too, so plain white is
    // neither face nor ink.
    return c.getRed() >= 0xbd && c.getGreen() >= 0xb7 && c.getBlue() >= 0x6b && c.getBlue() <= 0xaa;
}

// Popups are locals of the test bodies, so they are already destroyed when TearDown runs.
class TunerPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = test::TestApp::create();
        juce::ApplicationCommandInfo info (toCommandID (QorCommandId::ShowTuner));
        info.setInfo ("Show tuner", "Shows the tuner", "View", 0);
        // The command has to be registered first, because the key mappings ignore a key press for
        // a command the manager does not know.
        app->getCommandManager().registerCommand (info);
        app->getCommandManager().getKeyMappings()->addKeyPress (toCommandID (QorCommandId::ShowTuner),
                                                               juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0));
        // Without stored values a popup starts from its defaults, whatever the settings held
        // before.
        settings()->removeValue ("qor.tuner.ref.freq");
        settings()->removeValue ("qor.tuner.mute.output");
    }

    void TearDown() override
    {
        // Repaints and change messages posted during the test run here, while the application
        // still exists.
        flushPosted();
        app.reset();
    }

    juce::PropertiesFile* settings() { return app->getSettings(); }

    // Calls paint directly, so no window or message loop is needed. Only the popup's own drawing
    // lands in the image, since paint does not draw child components such as the reference field
    // and the mute button.
    static juce::Image render (QorTunerPopup& popup)
    {
        juce::Image image (juce::Image::ARGB, popup.getWidth(), popup.getHeight(), true);
        juce::Graphics g (image);
        popup.paint (g);
        return image;
    }

    // A point inside lamp `lamp`, halfway between its edges and at `radius` of the dial's radius.
    static juce::Point<int> lampPoint (const QorTunerPopup::Geometry& geo, int lamp, float radius)
    {
        const auto angles = QorTunerPopup::lampAngles (lamp, geo.gap);
        // Lamp angles are in degrees, with zero straight up and positive values clockwise, hence
        // sine for x and minus cosine for y below. For a dial of (20, 30, 360, 360), lamp 7 at
        // radius 0.925 lies 166.5 above the centre (200, 210), at (200, 43.5) before rounding.
        const float mid = juce::degreesToRadians (angles.getStart() + angles.getLength() / 2.0f);
        const float r = geo.dial.getWidth() / 2.0f * radius;
        const auto centre = geo.dial.getCentre();
        return { juce::roundToInt (centre.x + r * std::sin (mid)), juce::roundToInt (centre.y - r * std::cos (mid)) };
    }

    static juce::Point<int> leftArrowPoint (const QorTunerPopup::Geometry& geo)
    {
        // Two corners lie on the left edge and one on the right, so the centroid is a third of the
        // way in: 97.625 + 36.75 / 3 = 109.875, which rounds to 110.
        const auto& b = geo.leftArrow; // the triangle's centroid
        return { juce::roundToInt ((2.0f * b.getX() + b.getRight()) / 3.0f), juce::roundToInt (b.getCentreY()) };
    }

    static juce::Point<int> rightArrowPoint (const QorTunerPopup::Geometry& geo)
    {
        // Mirrored: two corners lie on the right edge, so the centroid is two thirds of the way
        // across, 265.625 + 24.5 = 290.125, which rounds to 290.
        const auto& b = geo.rightArrow;
        return { juce::roundToInt ((b.getX() + 2.0f * b.getRight()) / 3.0f), juce::roundToInt (b.getCentreY()) };
    }

    static int inkPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        // Clipped to the image, so only pixels that exist are counted and an area wholly outside
        // gives 0.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += isInk (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    }

    std::unique_ptr<test::TestApp> app;
};

//==============================================================================
TEST_F (TunerPopupTest, CentsLightTheirLampAndOnlyThat)
{
    struct Case
    {
        int cents, lamp;
    };
    // For sharp readings the table holds both ends of each lamp's range: up to 2 cents stays on
    // lamp 7, 3 to 8 is lamp 8, 9 to 14 is lamp 9, and so on to 41 to 50 on lamp 14. Flat readings
    // mirror this, lamp 14 - n for the negated cents, so -21 gives 14 - 11 = 3.
    const Case cases[] { { 0, 7 },   { 2, 7 },   { -2, 7 },  { 3, 8 },   { -3, 6 },  { 8, 8 },   { -8, 6 },
                         { 9, 9 },   { -9, 5 },  { 14, 9 },  { 15, 10 }, { -15, 4 }, { 20, 10 }, { 21, 11 },
                         { -21, 3 }, { 27, 11 }, { 28, 12 }, { -28, 2 }, { 33, 12 }, { 34, 13 }, { -34, 1 },
                         { 40, 13 }, { -40, 1 }, { 41, 14 }, { -41, 0 }, { 50, 14 }, { -50, 0 } };
    // One popup takes all the readings in turn, so a lamp left lit by the previous reading would
    // fail the inner loop.
    CountingPopup popup;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cents);
        popup.setNote (-10.0f, 3, c.cents);
        EXPECT_EQ (popup.getLampIndex(), c.lamp);
        EXPECT_EQ (popup.getCents(), c.cents);
        for (int lamp = 0; lamp < QorTunerPopup::numLamps; ++lamp)
            EXPECT_EQ (popup.isLampLit (lamp), lamp == c.lamp) << lamp;
    }
}

TEST_F (TunerPopupTest, AWindowStartsWithNoNoteOnTheCentreLamp)
{
    QorTunerPopup popup;
    EXPECT_EQ (popup.getShownNote(), QorTunerPopup::noNote);
    EXPECT_EQ (popup.getLampIndex(), QorTunerPopup::centreLamp);
    // The centre lamp is lit before any reading. This differs from the state after a note has
    // ended, in which no lamp is filled.
    EXPECT_TRUE (popup.isLampLit (QorTunerPopup::centreLamp));
    // Notes are numbered from 0 at A up to 11 at G#, and the no-note value has an empty name.
    EXPECT_EQ (QorTunerPopup::noteName (0), "A");
    EXPECT_EQ (QorTunerPopup::noteName (11), "G#");
    EXPECT_EQ (QorTunerPopup::noteName (QorTunerPopup::noNote), "");
}

TEST_F (TunerPopupTest, ANoteNameIsSetSmallerRatherThanCut)
{
    // The note area of a 400 x 240 window is 84 px wide and 110.25 px high.
    const auto full = juce::Font (110.25f, juce::Font::bold);
    for (int note = 0; note < 12; ++note)
    {
        const auto name = QorTunerPopup::noteName (note);
        SCOPED_TRACE (name);
        const auto fitted = QorTunerPopup::fitNoteFont (full, name, 84);
        EXPECT_LE (fitted.getStringWidthFloat (name), 84.0f);
        if (full.getStringWidthFloat (name) <= 84.0f)
            EXPECT_EQ (fitted.getHeight(), full.getHeight()) << "a name that fits keeps its size";
        else
            EXPECT_GT (fitted.getHeight(), 0.5f * full.getHeight()) << "no more smaller than needed";
    }
    // Makes sure at least one name is really too wide at full size; otherwise the branch for
    // shrunk names might never run.
    EXPECT_LT (QorTunerPopup::fitNoteFont (full, "C#", 84).getHeight(), full.getHeight());
}

TEST_F (TunerPopupTest, TheLampsFillTheHalfCircleWithEvenGaps)
{
    for (const float dialSize : { 180.0f, 360.0f, 500.0f })
    {
        SCOPED_TRACE (dialSize);
        // 15 lamps and 14 gaps share 180 degrees. The extra widths add up to 1.5 x 2 x (1 + ... +
        // 7) = 84 degrees, so for a dial of 360 with gaps of 2 the centre lamp gets (180 - 84 -
        // 28) / 15, about 4.53 degrees, and the outermost lamps 10.5 more.
        const float gap = dialSize / 180.0f;
        EXPECT_FLOAT_EQ (QorTunerPopup::lampAngles (0, gap).getStart(), -90.0f);
        EXPECT_NEAR (QorTunerPopup::lampAngles (14, gap).getEnd(), 90.0f, 1.0e-3f);
        const float centreWidth = QorTunerPopup::lampAngles (7, gap).getLength();
        for (int lamp = 0; lamp < QorTunerPopup::numLamps; ++lamp)
        {
            const auto angles = QorTunerPopup::lampAngles (lamp, gap);
            // Each step away from the centre adds a degree and a half; the two sides mirror.
            EXPECT_NEAR (angles.getLength() - centreWidth, 1.5f * (float) std::abs (lamp - 7), 1.0e-4f) << lamp;
            // Lamp n and lamp 14 - n are mirror images, so the start of one is the negated end of
            // the other.
            EXPECT_NEAR (angles.getStart(), -QorTunerPopup::lampAngles (14 - lamp, gap).getEnd(), 1.0e-3f) << lamp;
            if (lamp > 0)
            {
                EXPECT_NEAR (angles.getStart() - QorTunerPopup::lampAngles (lamp - 1, gap).getEnd(), gap, 1.0e-4f) << lamp;
            }
        }
    }
}

TEST_F (TunerPopupTest, TheFaceIsLaidOutInsideTheBorder)
{
    struct Case
    {
        int width, height, unitHeight, margin;
        juce::Rectangle<float> dial;
    };
    // 0.6 x 16 = 9.6 makes 10 and 0.6 x 25 = 15; the upper half of the largest circle that
    // fits the face less a further margin, centred.
    const Case cases[] { { 400, 240, 16, 10, { 20.0f, 30.0f, 360.0f, 360.0f } },
                         { 600, 240, 16, 10, { 100.0f, 20.0f, 400.0f, 400.0f } },
                         { 300, 400, 16, 10, { 20.0f, 135.0f, 260.0f, 260.0f } },
                         { 400, 240, 25, 15, { 30.0f, 35.0f, 340.0f, 340.0f } },
                         { 30, 30, 16, 10, { 20.0f, 20.0f, 0.0f, 0.0f } } };
    // The dial's width is the smaller of the free width and twice the free height. 400 x 240
    // leaves 360 x 200 inside two margins of 10, so the dial is 360 wide, and its upper half of
    // 180 is centred at 20 + 10 = 30. At 600 x 240 the height decides: 2 x 200 = 400. A 30 x 30
    // window leaves nothing, and the size stops at 0 instead of going negative.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " u " + juce::String (c.unitHeight));
        const auto geo = QorTunerPopup::geometryFor (c.width, c.height, c.unitHeight);
        EXPECT_EQ (geo.margin, c.margin);
        EXPECT_EQ (geo.dial, c.dial);
        EXPECT_FLOAT_EQ (geo.gap, c.dial.getWidth() / 180.0f);
    }

    // For 400 x 240: the scale's box is (74, 84, 252, 126), an eighth of its height 15.75.
    const auto geo = QorTunerPopup::geometryFor (400, 240, 16);
    // The box splits into three columns 84 wide. The arrows are centred in the outer two, at x 116
    // and 284, half the box high and starting three eighths down: 84 + 47.25 = 131.25. The note
    // takes the middle column, from 84 + 15.75 = 99.75 down to the bottom at 210.
    EXPECT_EQ (geo.leftArrow, juce::Rectangle<float> (97.625f, 131.25f, 36.75f, 63.0f));
    EXPECT_EQ (geo.rightArrow, juce::Rectangle<float> (265.625f, 131.25f, 36.75f, 63.0f));
    EXPECT_EQ (geo.noteArea, juce::Rectangle<float> (158.0f, 99.75f, 84.0f, 110.25f));
}

TEST_F (TunerPopupTest, APaintLightsExactlyTheLampOfTheLastReadingAndItsArrows)
{
    struct Case
    {
        int cents;
        bool leftFilled, rightFilled;
    };
    // Within 2 cents either way both arrows are filled, the same range that lights the centre
    // lamp. Beyond it a flat reading fills only the left arrow and a sharp one only the right.
    const Case cases[] { { -41, true, false }, { -3, true, false }, { -2, true, true }, { 0, true, true },
                         { 2, true, true },    { 3, false, true },  { 25, false, true }, { 41, false, true } };
    QorTunerPopup popup;
    popup.setSize (windowWidth, windowHeight);
    // The margin depends on the look and feel's unit height, so the probes must use the current
    // one to hit the painted shapes.
    const auto geo = QorTunerPopup::geometryFor (windowWidth, windowHeight, cmn::getLookAndFeelUnitHeight());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cents);
        popup.setNote (-12.0f, 5, c.cents);
        const auto image = render (popup);
        const int lit = QorTunerPopup::lampForCents (c.cents);
        for (int lamp = 0; lamp < QorTunerPopup::numLamps; ++lamp)
        {
            // 0.925 is halfway between the lamps' inner edge at 0.85 and the rim; the centre lamp
            // covers it as well.
            const auto colour = image.getPixelAt (lampPoint (geo, lamp, 0.925f).x, lampPoint (geo, lamp, 0.925f).y);
            if (lamp == lit)
                EXPECT_TRUE (isInk (colour)) << lamp << " " << colour.toDisplayString (true);
            else
                EXPECT_TRUE (isFace (colour)) << lamp << " " << colour.toDisplayString (true);
        }
        const auto left = leftArrowPoint (geo), right = rightArrowPoint (geo);
        EXPECT_EQ (isInk (image.getPixelAt (left.x, left.y)), c.leftFilled);
        EXPECT_EQ (isInk (image.getPixelAt (right.x, right.y)), c.rightFilled);
        // An arrow that is not filled must show the face colour; merely not being ink is not
        // enough.
        EXPECT_TRUE (isFace (image.getPixelAt (left.x, left.y)) || c.leftFilled);
        EXPECT_TRUE (isFace (image.getPixelAt (right.x, right.y)) || c.rightFilled);
    }
}

TEST_F (TunerPopupTest, TheCentreLampReachesFurtherIn)
{
    QorTunerPopup popup;
    popup.setSize (windowWidth, windowHeight);
    const auto geo = QorTunerPopup::geometryFor (windowWidth, windowHeight, cmn::getLookAndFeelUnitHeight());
    // Lamps 6 and 8 are lit in their turn, so the missing ink at the inner point shows their
    // shorter reach and not an unlit lamp.
    for (const auto& [cents, lamp] : { std::pair { 0, 7 }, std::pair { -5, 6 }, std::pair { 5, 8 } })
    {
        SCOPED_TRACE (cents);
        popup.setNote (-12.0f, 0, cents);
        const auto image = render (popup);
        // At three quarters of the radius only the centre lamp (from 0.68) is there; the others start at 0.85.
        const auto inner = lampPoint (geo, lamp, 0.75f);
        EXPECT_EQ (isInk (image.getPixelAt (inner.x, inner.y)), lamp == 7);
    }
}

TEST_F (TunerPopupTest, WithoutANoteOnlyOutlinesAndAFlatBarAreDrawn)
{
    QorTunerPopup popup;
    popup.setSize (windowWidth, windowHeight);
    const auto geo = QorTunerPopup::geometryFor (windowWidth, windowHeight, cmn::getLookAndFeelUnitHeight());
    const auto& area = geo.noteArea;
    // The text box is wider than the note area by an eighth of the scale box's height on each
    // side. For a dial of 360 that is 360 x 0.35 / 8 = 15.75.
    const auto textBox = area.expanded (geo.dial.getWidth() * 0.35f / 8.0f, 0.0f).toNearestInt();
    const int h = textBox.getHeight();
    // Where the cents go, below the note area (and its bar).
    const auto belowBar = juce::Rectangle<int> (textBox.getX(), juce::roundToInt (area.getBottom()) + 1, textBox.getWidth(),
                                                textBox.getY() + h - h / 8 + h / 4 - juce::roundToInt (area.getBottom()) - 1);
    // Stops just above the flat bar, which takes up the lowest three gaps of the note area. With a
    // gap of 2 that trims 7 pixels, so bar pixels are not mistaken for a note name.
    const auto aboveBar = area.withTrimmedBottom (3.0f * geo.gap + 1.0f).toNearestInt();

    // Note -1 is the reading that ends a note. With -200 cents no lamp is filled, not even the
    // centre one.
    popup.setNote (-40.0f, -1, -200);
    auto image = render (popup);
    for (int lamp = 0; lamp < QorTunerPopup::numLamps; ++lamp)
    {
        const auto p = lampPoint (geo, lamp, 0.925f);
        EXPECT_TRUE (isFace (image.getPixelAt (p.x, p.y))) << lamp;
        // The inner edge of every lamp is outlined; the centre lamp's at 0.68 of its taller ellipse.
        const auto edge = lampPoint (geo, lamp, lamp == 7 ? 0.68f * (1.0f + 1.0f / 18.0f) : 0.85f);
        // The outline is thin and the point is rounded, so a 7 x 7 box around it is searched
        // instead of a single pixel.
        EXPECT_GT (inkPixelsIn (image, juce::Rectangle<int> (edge.x - 3, edge.y - 3, 7, 7)), 0) << lamp;
    }
    const auto left = leftArrowPoint (geo), right = rightArrowPoint (geo);
    EXPECT_TRUE (isFace (image.getPixelAt (left.x, left.y)));
    EXPECT_TRUE (isFace (image.getPixelAt (right.x, right.y)));
    // Two pixels wider on each side, so an outline drawn along the very edge of the bounds is
    // still caught.
    EXPECT_GT (inkPixelsIn (image, geo.leftArrow.expanded (2.0f).toNearestInt()), 0);
    EXPECT_GT (inkPixelsIn (image, geo.rightArrow.expanded (2.0f).toNearestInt()), 0);
    EXPECT_TRUE (isInk (image.getPixelAt (juce::roundToInt (area.getCentreX()),
                                          juce::roundToInt (area.getBottom() - 1.5f * geo.gap))))
        << "the flat bar";
    EXPECT_EQ (inkPixelsIn (image, aboveBar), 0) << "no note name";
    EXPECT_EQ (inkPixelsIn (image, belowBar), 0) << "no cents";

    // The same two areas must now hold ink, which shows that the zero counts above looked in the
    // right places.
    popup.setNote (-12.0f, 0, 12);
    image = render (popup);
    EXPECT_GT (inkPixelsIn (image, aboveBar), 0) << "the note name";
    EXPECT_GT (inkPixelsIn (image, belowBar), 0) << "the cents";
}

// A reading asks for a repaint only if the note or the lamp changes, while the cents are stored
// every time. Going from 9 to 14 cents stays on lamp 9 and paints nothing new; 15 moves to lamp 10
// and does.
TEST_F (TunerPopupTest, ARepeatedNoteOnTheSameLampIsNotRepaintedButKeepsItsCents)
{
    CountingPopup popup;
    popup.repaints = 0;
    popup.setNote (-10.0f, 4, 9); // lamp 9
    EXPECT_EQ (popup.repaints, 1);
    popup.setNote (-10.0f, 4, 14); // still lamp 9
    EXPECT_EQ (popup.repaints, 1);
    EXPECT_EQ (popup.getCents(), 14) << "shown at the next repaint";
    popup.setNote (-10.0f, 4, 15); // lamp 10
    EXPECT_EQ (popup.repaints, 2);
    popup.setNote (-10.0f, 5, 15); // another note
    EXPECT_EQ (popup.repaints, 3);
    popup.setNote (-40.0f, -1, -200);
    popup.setNote (-40.0f, -1, -200);
    EXPECT_EQ (popup.repaints, 4) << "the end of a note repaints once";
    EXPECT_EQ (popup.getShownNote(), QorTunerPopup::noNote);
}

TEST_F (TunerPopupTest, AReadingRepaintsFromTheMessageLoopOnlyWhileTheWindowLives)
{
    struct PaintCounter : QorTunerPopup
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            QorTunerPopup::paint (g);
        }
    };
    PaintCounter shown;
    shown.setSize (windowWidth, windowHeight);
    // A component is painted by the message loop only when it is visible and has a native window,
    // so this one goes on the desktop.
    shown.addToDesktop (0);
    shown.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.paints > 0; }));
    // Taken after the first paint, so the paint that comes from showing the window is not credited
    // to the reading.
    const int before = shown.paints;
    shown.setNote (-10.0f, 2, 30);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return shown.paints > before; }));

    // A reading just before the window goes posts a repaint that must find nothing.
    auto going = std::make_unique<PaintCounter>();
    going->setSize (windowWidth, windowHeight);
    going->setNote (-10.0f, 2, 30);
    // Destroyed before the message loop runs again, so the posted repaint is delivered by the
    // flush below, when its popup no longer exists.
    going.reset();
    flushPosted();
    shown.removeFromDesktop();
}

//==============================================================================
TEST_F (TunerPopupTest, ATypedReferenceIsLimitedStoredAndAnnounced)
{
    struct Case
    {
        const char* typed;
        int reference;
    };
    // The text is read as a leading number and limited to 430 to 460. "445 Hz" gives 445, while
    // "abc" and the empty text hold no number and end at the floor. 99999999999 does not fit an
    // int and must still end at the ceiling, not wrap to some other value.
    const Case cases[] { { "435", 435 }, { "470", 460 },  { "460", 460 }, { "461", 460 }, { "abc", 430 }, { "400", 430 },
                         { "431", 431 }, { "430", 430 },  { "", 430 },    { "445 Hz", 445 }, { " 450", 450 },
                         { "440", 440 }, { "99999999999", 460 }, { "-445", 430 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Stored before the popup is built, because the popup takes its starting reference from
        // the settings.
        settings()->setValue ("qor.tuner.ref.freq", 440);
        QorTunerPopup popup;
        popup.setSize (windowWidth, windowHeight);
        ChangeCounter counter;
        popup.addChangeListener (&counter);

        auto& field = popup.refFrequencyLabel;
        field.showEditor();
        auto* editor = field.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "440") << "the plain number, without the unit";
        editor->setText (c.typed, true);
        // False keeps the typed text and commits it; true would throw it away.
        field.hideEditor (false);
        // Change messages are normally delivered later by the message loop. This delivers a
        // pending one at once, so the counter can be read without pumping.
        popup.dispatchPendingMessages();

        // Typing the value already in use, 440, must not announce anything.
        const bool changed = c.reference != 440;
        EXPECT_EQ (popup.getReferenceFrequency(), (float) c.reference);
        EXPECT_EQ (field.getShownValue(), c.reference);
        EXPECT_EQ (settings()->getIntValue ("qor.tuner.ref.freq"), c.reference);
        EXPECT_EQ (counter.changes, changed ? 1 : 0);
        // The counter was declared after the popup and is destroyed first, so it has to be
        // detached here.
        popup.removeChangeListener (&counter);
    }
}

TEST_F (TunerPopupTest, TheReferenceFieldEditsOnOneClickAndKeepsTextOnLeaving)
{
    QorTunerPopup popup;
    EXPECT_TRUE (popup.refFrequencyLabel.isEditableOnSingleClick());
    EXPECT_FALSE (popup.refFrequencyLabel.isEditableOnDoubleClick());
    // Clicking elsewhere therefore commits what was typed instead of dropping it.
    EXPECT_FALSE (popup.refFrequencyLabel.doesLossOfFocusDiscardChanges());
    EXPECT_EQ (popup.refFrequencyLabel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (popup.muteButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (TunerPopupTest, TheFieldShowsItsValueExceptWhileEdited)
{
    QorTunerPopup popup;
    popup.setSize (windowWidth, windowHeight);
    auto& field = popup.refFrequencyLabel;
    ASSERT_FALSE (field.getBounds().isEmpty());
    // Paints the label alone. Its editor is a child component and does not appear in this image.
    const auto paintField = [&field] {
        juce::Image image (juce::Image::ARGB, field.getWidth(), field.getHeight(), true);
        juce::Graphics g (image);
        field.paint (g);
        return image;
    };
    const auto countInk = [] (const juce::Image& image) {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    };
    const int shown = countInk (paintField());
    EXPECT_GT (shown, 0);
    field.setShownValue (445);
    EXPECT_GT (countInk (paintField()), 0);
    field.showEditor();
    // With the editor open the field draws nothing itself, so the old value does not show through
    // behind the typed text.
    EXPECT_EQ (countInk (paintField()), 0);
    field.hideEditor (true);
}

TEST_F (TunerPopupTest, TheMuteButtonFlipsStoresAndAnnounces)
{
    QorTunerPopup popup;
    ChangeCounter counter;
    popup.addChangeListener (&counter);
    EXPECT_FALSE (popup.shouldMuteOutput());
    for (const bool expected : { true, false, true })
    {
        SCOPED_TRACE (expected);
        const int before = counter.changes;
        popup.muteButton.triggerClick();
        // triggerClick only posts the click, so the test pumps until both the flag and the
        // announcement have arrived.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return popup.shouldMuteOutput() == expected && counter.changes > before; }));
        EXPECT_EQ (popup.muteButton.isMuted(), expected);
        // The fallback is the opposite of the expected value, so a setting that was never stored
        // fails the check.
        EXPECT_EQ (settings()->getBoolValue ("qor.tuner.mute.output", ! expected), expected);
        EXPECT_EQ (counter.changes, before + 1);
    }
    popup.removeChangeListener (&counter);
}

TEST_F (TunerPopupTest, BothSettingsComeBackWithTheNextWindow)
{
    {
        // This window is destroyed at the end of the block, before the second is built, so the
        // values can only travel through the settings.
        QorTunerPopup first;
        first.refFrequencyLabel.showEditor();
        first.refFrequencyLabel.getCurrentTextEditor()->setText ("452", true);
        first.refFrequencyLabel.hideEditor (false);
        first.muteButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return first.shouldMuteOutput(); }));
    }
    QorTunerPopup second;
    EXPECT_EQ (second.getReferenceFrequency(), 452.0f);
    EXPECT_EQ (second.refFrequencyLabel.getShownValue(), 452);
    EXPECT_TRUE (second.shouldMuteOutput());
    EXPECT_TRUE (second.muteButton.isMuted());

    // A stored reference one above the floor stays; one below it is raised.
    for (const auto& [stored, expected] : { std::pair { 431, 431.0f }, std::pair { 429, 430.0f }, std::pair { 461, 460.0f } })
    {
        // The limits apply to stored values as well as typed ones: 461 comes back as 460.
        settings()->setValue ("qor.tuner.ref.freq", stored);
        QorTunerPopup popup;
        EXPECT_EQ (popup.getReferenceFrequency(), expected) << stored;
    }
}

TEST_F (TunerPopupTest, OnlyTheShowTunerKeyCloses)
{
    QorTunerPopup popup;
    // The same letter without the command modifier is not the mapped key, so the popup leaves it
    // unhandled.
    EXPECT_FALSE (popup.keyPressed (juce::KeyPress ('t', 0, 't')));
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F (TunerPopupTest, HoveredIconsUseTheDarkerInk)
{
    // 0x34, 0x3b, 0x3d times 1/1.4, truncated.
    EXPECT_EQ (QorTunerPopup::hoverInkColour(), juce::Colour::fromRGBA (37, 42, 43, 255));
    QorTunerPopup popup;
    // Both button states need a hover image of their own; the loop below paints each of them.
    EXPECT_NE (popup.muteButton.mutedHoverImage, nullptr);
    EXPECT_NE (popup.muteButton.speakerHoverImage, nullptr);

    popup.setSize (windowWidth, windowHeight);
    auto& button = popup.muteButton;
    ASSERT_FALSE (button.getBounds().isEmpty());
    const auto paintButton = [&button] (bool hovered) {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        // The hover state is passed in directly, so no mouse movement is needed.
        button.paintButton (g, hovered, false);
        return image;
    };
    const auto darkest = [] (const juce::Image& image) {
        // Darkness is the sum of the three channels, taken over fully opaque pixels only, because
        // soft edges have altered values. If nothing opaque was drawn the result is -1, which
        // matches neither expected sum.
        int lowest = 255 * 3, drawn = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255)
                {
                    ++drawn;
                    lowest = juce::jmin (lowest, c.getRed() + c.getGreen() + c.getBlue());
                }
        return drawn > 0 ? lowest : -1;
    };
    for (const bool muted : { false, true })
    {
        SCOPED_TRACE (muted);
        button.setMuted (muted);
        // The plain ink sums to 52 + 59 + 61 = 172 and the hover ink to 122, so the two states
        // cannot be confused.
        EXPECT_EQ (darkest (paintButton (false)), 0x34 + 0x3b + 0x3d);
        EXPECT_EQ (darkest (paintButton (true)), 37 + 42 + 43);
    }
}
} // namespace
