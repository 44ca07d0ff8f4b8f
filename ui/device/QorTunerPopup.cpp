/*
 * Shows a tuner: an arc of lamps, two arrows, the note name with its deviation in cents, an
 * editable reference frequency and a mute button. A reading is turned into a note and one lamp
 * index, and a repaint is posted if either changed; painting then works from that stored state and
 * a geometry computed from the window size. Changes to the reference and the mute state are stored
 * in the settings and announced by a change message, which itself carries no value. The settings
 * and the device may both be absent, and the code checks for that where it uses them.
 */
#include "ui/device/QorTunerPopup.h"

#include "common/app/AppBase.h"
#include "common/ui/UiServices.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDevice.h"
#include "ui/device/QorTunerWindowOpener.h"

#include <cmath>
#include <numeric>

namespace qor
{
namespace
{
constexpr int speakerIcon = 1615;
constexpr int mutedSpeakerIcon = 1616;
constexpr int backgroundImage = 1644;

// Degrees added to the common lamp width: the outer lamps are wider, the centre one narrowest.
constexpr std::array<float, QorTunerPopup::numLamps> lampExtra { 10.5f, 9.0f, 7.5f, 6.0f, 4.5f, 3.0f, 1.5f, 0.0f,
                                                                 1.5f,  3.0f, 4.5f, 6.0f, 7.5f, 9.0f, 10.5f };
// The extras add up to 84 degrees, which lampAngles takes off the half circle before it shares out
// the rest.
const float lampExtraSum = std::accumulate (lampExtra.begin(), lampExtra.end(), 0.0f);

// Halves to even, as the layout rounds everywhere.
int roundEven (float x)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4, where adding a half and
    // truncating would give 3 and 4.
    return (int) std::nearbyint (x);
}

std::unique_ptr<juce::Drawable> iconIn (int resource, juce::Colour colour)
{
    // Null when the resource cannot be loaded; the mute button then draws nothing.
    if (auto svg = cmn::loadSvgResource (resource))
        return cmn::createRecolouredDrawable (*svg, colour);
    return nullptr;
}

juce::Font baseFont (float height)
{
    // withHeight gives a resized copy, so the shared font stays as it is. Without the program's
    // look-and-feel a plain JUCE font is used.
    if (auto* laf = cmn::getAppLookAndFeel())
        return laf->baseFont.withHeight (height);
    return juce::Font (height);
}

juce::Font boldFont (float height)
{
    if (auto* laf = cmn::getAppLookAndFeel())
        return laf->boldFont.withHeight (height);
    return juce::Font (height, juce::Font::bold);
}
} // namespace

juce::Colour QorTunerPopup::hoverInkColour()
{
    const juce::Colour ink (inkColour);
    // Each channel is scaled to about five sevenths and cut to a whole number, so 255 becomes 182;
    // the alpha is kept.
    const auto darker = [] (juce::uint8 c) { return (juce::uint8) ((double) c * 0.714286); };
    return juce::Colour (darker (ink.getRed()), darker (ink.getGreen()), darker (ink.getBlue()), ink.getAlpha());
}

//==============================================================================
QorTunerPopup::RefFrequenceLabel::RefFrequenceLabel()
{
    setColour (juce::Label::textColourId, juce::Colour (inkColour));
}

void QorTunerPopup::RefFrequenceLabel::setShownValue (int value)
{
    // The drawn value is kept apart from the label's text, so it can differ from what was typed;
    // repainting is limited to real changes.
    if (value != shownValue)
    {
        shownValue = value;
        repaint();
    }
}

void QorTunerPopup::RefFrequenceLabel::paint (juce::Graphics& g)
{
    // The text editor covers the label during an edit, and the old value must not be drawn behind
    // it.
    if (isBeingEdited())
        return;
    const auto font = getFont();
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    g.setColour (juce::Colour (inkColour));
    g.setFont (font);
    // The unit is added only in the drawing, so the editor holds bare digits. The line count is at
    // least 1 even when the area is lower than the font.
    g.drawFittedText (juce::String (shownValue) + " Hz", area, getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), getMinimumHorizontalScale());
}

QorTunerPopup::MuteOutputButton::MuteOutputButton() = default;

void QorTunerPopup::MuteOutputButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    if (getLocalBounds().isEmpty())
        return;
    // Mute state and hover alone choose among the four pictures; the pressed state makes no
    // difference.
    auto* image = isMuted() ? (highlighted ? mutedHoverImage.get() : mutedImage.get())
                            : (highlighted ? speakerHoverImage.get() : speakerImage.get());
    if (image != nullptr)
        image->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
int QorTunerPopup::lampForCents (int c)
{
    // Upper limits in cents for each step away from the centre. 2 cents stays on the centre lamp,
    // 5 gives centreLamp + 1, -5 gives centreLamp - 1, and anything beyond 40 lands on the
    // outermost lamp, 7 steps away.
    static constexpr int upper[] { 2, 8, 14, 20, 27, 33, 40 };
    const int a = std::abs (c);
    int steps = 7;
    for (int i = 0; i < 7; ++i)
        if (a <= upper[i])
        {
            steps = i;
            break;
        }
    return c < 0 ? centreLamp - steps : centreLamp + steps;
}

juce::Range<float> QorTunerPopup::lampAngles (int lamp, float gap)
{
    // Fifteen lamps and fourteen gaps fill 180 degrees exactly. With a gap of 1 the common width
    // is (180 - 84 - 14) / 15 = 5.47 degrees, so the centre lamp is 5.47 wide and the outermost
    // 15.97.
    const float common = (180.0f - lampExtraSum - 14.0f * gap) / 15.0f;
    // JUCE measures these angles clockwise from the top, so -90 is the left end of the half
    // circle. With a gap of 1, lamp 0 runs from -90 to about -74.
    float start = -90.0f;
    for (int i = 0; i < lamp; ++i)
        start += common + lampExtra[(size_t) i] + gap;
    return { start, start + common + lampExtra[(size_t) lamp] };
}

int QorTunerPopup::referenceFromText (const juce::String& text)
{
    const auto t = text.trimStart();
    // Only the leading digits count: "442 Hz" gives 442 and "441.9" gives 441. Text that starts
    // otherwise, such as "-5" or an empty field, gives 0 and ends up at minReference.
    const auto digits = t.initialSectionContainingOnly ("0123456789");
    // Long digit runs are far above the range: keep them from overflowing.
    const int value = digits.isEmpty() ? 0 : (digits.length() > 6 ? 999999 : digits.getIntValue());
    const int limited = juce::jmin (value, maxReference);
    return limited < minReference + 1 ? minReference : limited;
}

// A sharp name at the full height is wider than the box at small window sizes; it is set smaller
// rather than cut, which would show "C" for C#.
juce::Font QorTunerPopup::fitNoteFont (juce::Font font, const juce::String& name, int width)
{
    for (int tries = 0; tries < 8; ++tries)
    {
        const float nameWidth = font.getStringWidthFloat (name);
        if (nameWidth <= (float) width || nameWidth <= 0.0f)
            break;
        // A name 60 wide in a box of 40 is scaled by 40 / 60 * 0.99 to about 39.6. The extra
        // hundredth helps it end below the limit, and the loop measures again because text width
        // need not follow height exactly.
        font.setHeight (font.getHeight() * (float) width / nameWidth * 0.99f);
    }
    return font;
}

juce::String QorTunerPopup::noteName (int n)
{
    // Notes count in semitones from A, so 0 is A and 3 is C; a number outside the table gives an
    // empty name.
    static const char* const names[] { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    return n >= 0 && n < noNote ? juce::String (names[n]) : juce::String();
}

QorTunerPopup::Geometry QorTunerPopup::geometryFor (int width, int height, int unitHeight)
{
    Geometry geo;
    const int m = roundEven (0.6f * (float) unitHeight);
    geo.margin = m;
    const float x0 = (float) (2 * m), y0 = (float) (2 * m);
    const float w2 = (float) juce::jmax (width - 4 * m, 0), h2 = (float) juce::jmax (height - 4 * m, 0);
    // The dial is a full square, but only its upper half has to fit, hence twice the height. For
    // 400 x 200 with a unit of 20 the margin is 12, the inner area 352 x 152 and the dial 304
    // wide, starting at x = 24 + 24 = 48.
    const float d = juce::jmin (w2, 2.0f * h2);
    // Spare width centres the dial sideways and spare height centres it vertically; the last
    // branch is left with the exact 2:1 fit, where its offset is 0.
    if (w2 > 2.0f * h2)
        geo.dial = { x0 + (w2 - 2.0f * h2) / 2.0f, y0, d, d };
    else if (h2 > w2 / 2.0f)
        geo.dial = { x0, y0 + (h2 - w2 / 2.0f) / 2.0f, d, d };
    else
        geo.dial = { x0, y0 + (2.0f * h2 - w2) / 2.0f, d, d };
    // This one number serves twice: as the outline's thickness in pixels and, in lampAngles, as
    // the degrees between lamps.
    geo.gap = d / 180.0f;

    const auto& sq = geo.dial;
    // The area inside the lamps starts 15 % down and is 35 % high, so it ends on the dial's middle
    // line. Its thirds hold the left arrow, the note and the right arrow.
    const juce::Rectangle<float> r (sq.getX() + 0.15f * d, sq.getY() + 0.15f * d, 0.7f * d, 0.35f * d);
    const float p = r.getHeight() / 8.0f;
    const float third = r.getWidth() / 3.0f;
    const auto arrowBox = [p] (juce::Rectangle<float> part) {
        return part.reduced (p).withTrimmedTop (2.0f * p).reduced (p / 2.0f, 0.0f);
    };
    geo.leftArrow = arrowBox (r.withWidth (third));
    geo.rightArrow = arrowBox (r.withTrimmedLeft (2.0f * third));
    geo.noteArea = r.withTrimmedLeft (third).withWidth (third).withTrimmedTop (p);
    return geo;
}

//==============================================================================
QorTunerPopup::QorTunerPopup (std::weak_ptr<QorDevice> d, juce::PropertiesFile* s)
    : QorBasePopup (std::move (d)), settings (s)
{
    if (auto* app = cmn::AppBase::getInstance())
        // The keys of "Show tuner" also close the window.
        setCloseKeysFromCommand (app->getCommandManager(), toCommandID (QorCommandId::ShowTuner));
    setOpaque (true);

    int storedReference = defaultReference;
    if (auto* store = getSettings())
    {
        storedReference = store->getIntValue ("qor.tuner.ref.freq", defaultReference);
        muteOutput = store->getBoolValue ("qor.tuner.mute.output", false);
    }
    // The stored number gets the same limits as typed text, since the settings may hold any value.
    storedReference = juce::jmin (storedReference, maxReference);
    referenceFrequency = (float) (storedReference < minReference + 1 ? minReference : storedReference);

    // noNote fails the range check in setNote, so the display starts without a note and at 0
    // cents.
    setNote (0.0f, noNote, 0);
    background = iconIn (backgroundImage, juce::Colour (inkColour));

    const int reference = juce::roundToInt (referenceFrequency);
    refFrequencyLabel.setTooltip (TRANS ("Reference frequency"));
    refFrequencyLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A single click opens the editor, and losing the focus keeps the typed text instead of
    // discarding it.
    refFrequencyLabel.setEditable (true, false, false);
    refFrequencyLabel.setText (juce::String (reference), juce::dontSendNotification);
    refFrequencyLabel.setShownValue (reference);
    // The listener is added after the first text is set, so filling in the stored value is not
    // taken as an edit.
    refFrequencyLabel.addListener (this);
    addAndMakeVisible (refFrequencyLabel);

    muteButton.setTooltip (TRANS ("Mute the output"));
    muteButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    muteButton.mutedImage = iconIn (mutedSpeakerIcon, juce::Colour (inkColour));
    muteButton.mutedHoverImage = iconIn (mutedSpeakerIcon, hoverInkColour());
    muteButton.speakerImage = iconIn (speakerIcon, juce::Colour (inkColour));
    muteButton.speakerHoverImage = iconIn (speakerIcon, hoverInkColour());
    muteButton.setMuted (muteOutput);
    muteButton.addListener (this);
    addAndMakeVisible (muteButton);
}

QorTunerPopup::~QorTunerPopup()
{
    refFrequencyLabel.removeListener (this);
    muteButton.removeListener (this);
    // The popup does not keep the device alive, so the device may be gone first; the closing is
    // then recorded through the static call.
    if (auto device = getDevice())
        device->tunerWindowClosed (this);
    else
        QorDevice::recordTunerWindowClosed();
}

juce::PropertiesFile* QorTunerPopup::getSettings() const
{
    // Settings given to the constructor take precedence over the program's own. The result can
    // still be null, so each use checks it.
    return settings != nullptr ? settings : cmn::getUiSettings();
}

void QorTunerPopup::setTunerDisplay (int newNote, float newDeviation)
{
    deviation = newDeviation;
    cents = juce::roundToInt (newDeviation);
    const int shown = newNote >= 0 && newNote < noNote ? newNote : noNote;
    // Repainting depends on the lamp, not the exact cents: 3 and 7 cents on the same note light
    // the same lamp and ask for no repaint. The new cents are stored before that check and appear
    // with the next one.
    const int lamp = lampForCents (cents);
    if (shown == note && lamp == lampIndex)
        return;
    note = shown;
    lampIndex = lamp;
    // Exactly one lamp is marked, even without a note; painting ignores the mark in that case.
    lamps.fill (false);
    lamps[(size_t) lamp] = true;
    repaintAsync();
}

// The analysis reports -1 and -200 cents for no note; no deviation is shown then.
void QorTunerPopup::setNote (float, int newNote, int newCents)
{
    const bool hasNote = newNote >= 0 && newNote < noNote;
    setTunerDisplay (newNote, hasNote ? (float) newCents : 0.0f);
}

void QorTunerPopup::repaintAsync()
{
    // The window may be closed before the posted call runs, and the safe pointer is null by then.
    juce::Component::SafePointer<juce::Component> self (this);
    juce::MessageManager::callAsync ([self] {
        if (auto* popup = self.getComponent())
            popup->repaint();
    });
}

//==============================================================================
void QorTunerPopup::resized()
{
    // The margin must match the one in geometryFor, or the controls would no longer line up with
    // the face.
    const int m = roundEven (0.6f * (float) cmn::getLookAndFeelUnitHeight());
    const int cw = juce::jmax (getWidth() - 4 * m, 0);
    const int ch = juce::jmax (getHeight() - 4 * m, 0);
    // The controls take a seventh of the inner height: at 400 x 200 with a unit of 20 that is 152
    // / 7 = 21. The mute button is 21 square inside a strip 31 wide at the right, and the label
    // gets 63, three times its height.
    const int r = ch / 7;
    const int s = juce::jmin (cw, (3 * r) / 2);
    muteButton.setBounds (2 * m + cw - s, 2 * m, r, r);
    refFrequencyLabel.setBounds (2 * m, 2 * m, juce::jmin (cw - s, 3 * r), r);
    refFrequencyLabel.setFont (baseFont ((float) r));
}

void QorTunerPopup::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const auto geo = geometryFor (width, height, cmn::getLookAndFeelUnitHeight());
    const int m = geo.margin;

    // The panel border, then the face inside it.
    auto* laf = cmn::getAppLookAndFeel();
    g.setColour (laf != nullptr ? laf->panelColour : findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds());
    if (width > 2 * m && height > 2 * m)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (faceTopColour), 0.0f, 0.0f, juce::Colour (faceBottomColour),
                                                 0.0f, (float) (height - 2 * m), false));
        g.fillRect (m, m, width - 2 * m, height - 2 * m);
    }

    const auto& sq = geo.dial;
    const float d = sq.getWidth();
    const float gap = geo.gap;
    const bool hasNote = note != noNote;
    const juce::PathStrokeType outline (gap, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (juce::Colour (inkColour));

    for (int i = 0; i < numLamps; ++i)
    {
        const auto angles = lampAngles (i, gap);
        const bool centre = i == centreLamp;
        // The centre lamp stands out both ways: its bounds reach d / 36 further at top and bottom,
        // and its smaller inner proportion of 0.68 brings it closer to the middle than the others.
        const auto bounds = centre ? juce::Rectangle<float> (sq.getX(), sq.getY() - d / 36.0f, d, d + d / 18.0f) : sq;
        juce::Path lamp;
        lamp.addPieSegment (bounds, juce::degreesToRadians (angles.getStart()), juce::degreesToRadians (angles.getEnd()),
                            centre ? 0.68f : 0.85f);
        g.strokePath (lamp, outline);
        if (hasNote && lamps[(size_t) i])
            g.fillPath (lamp);
    }

    const auto& b = geo.leftArrow;
    juce::Path left;
    left.addTriangle (b.getX(), b.getY(), b.getRight(), b.getCentreY(), b.getX(), b.getBottom());
    const auto& b2 = geo.rightArrow;
    juce::Path right;
    right.addTriangle (b2.getX(), b2.getCentreY(), b2.getRight(), b2.getY(), b2.getRight(), b2.getBottom());
    g.strokePath (left, outline);
    g.strokePath (right, outline);
    // Both arrows point inwards. A flat note fills the left one, a sharp note the right one, and
    // on the centre lamp both conditions hold, so both are filled.
    if (hasNote && lampIndex <= centreLamp)
        g.fillPath (left);
    if (hasNote && lampIndex >= centreLamp)
        g.fillPath (right);

    const auto& area = geo.noteArea;
    if (! hasNote)
    {
        // Without a note a flat bar at the foot of the note area takes the place of the name, and
        // the cents are left out.
        const float t = juce::jmin (area.getHeight(), 3.0f * gap);
        g.fillRect (juce::Rectangle<float> (area.getX(), area.getBottom() - t, area.getWidth(), t));
        return;
    }

    const float widen = (d * 0.35f) / 8.0f; // a sixteenth of the scale's height on each side
    const auto wide = area.expanded (widen, 0.0f);
    const juce::Rectangle<int> box (roundEven (wide.getX()), roundEven (wide.getY()),
                                    juce::jmax (0, roundEven (wide.getWidth())), juce::jmax (0, roundEven (wide.getHeight())));
    const auto name = noteName (note);
    g.setFont (fitNoteFont (boldFont (area.getHeight()), name, box.getWidth()));
    g.drawText (name, box, juce::Justification::centred, false);

    // The cents line is a quarter of the box high and straddles its lower edge: for a height of 80
    // it runs from 70 to 90, with a font height of 16.
    const int h = box.getHeight();
    g.setFont (baseFont ((float) (h / 4) * 0.8f));
    // The sign is put in front of the absolute value so that positive numbers carry one too: 0
    // shows as "+0" and -7 as "-7".
    g.drawText ((cents >= 0 ? "+" : "-") + juce::String (std::abs (cents)),
                juce::Rectangle<int> (box.getX(), box.getY() + h - h / 8, box.getWidth(), h / 4),
                juce::Justification::centred, false);
}

//==============================================================================
void QorTunerPopup::applyReference (const juce::String& text)
{
    const int value = referenceFromText (text);
    // Ending an edit can bring the same value here more than once; this check keeps it from being
    // stored and announced again.
    if (value == juce::roundToInt (referenceFrequency))
        return;
    referenceFrequency = (float) value;
    refFrequencyLabel.setShownValue (value);
    if (auto* store = getSettings())
        store->setValue ("qor.tuner.ref.freq", value);
    sendChangeMessage();
}

// Text set on the field with a notification is taken like typed text; after an edit the value
// is already taken, so this changes nothing then.
void QorTunerPopup::labelTextChanged (juce::Label* label)
{
    if (label == &refFrequencyLabel)
        applyReference (label->getText());
}

void QorTunerPopup::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    // The label's text may still be what was typed last, such as a number beyond the limit, so the
    // editor starts from the value in force. The false keeps this from counting as a text change.
    if (label == &refFrequencyLabel)
        editor.setText (juce::String (juce::roundToInt (referenceFrequency)), false);
}

void QorTunerPopup::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    if (label == &refFrequencyLabel)
        applyReference (editor.getText());
}

void QorTunerPopup::buttonClicked (juce::Button* button)
{
    if (button != &muteButton)
        return;
    // The popup's own flag leads and the button's picture follows it. The flag is set before the
    // message goes out, so a listener finds the new state.
    muteOutput = ! muteOutput;
    muteButton.setMuted (muteOutput);
    if (auto* store = getSettings())
        store->setValue ("qor.tuner.mute.output", muteOutput);
    sendChangeMessage();
}
} // namespace qor
