// The editor's columns and their draggable points: placement, dragging, the Q wheel, tooltips.
#include "common/ui/eq/MultiBandEQEditor.h"

#include <cmath>

namespace cmn
{
using EQFilterControl = MultiBandEQEditor::EQFilterControl;

// Each column turns its band's stored values into a point position and tooltip, and turns drags
// and wheel steps back into band values. Edits take the same path in both directions: schedule the
// equaliser's notification, set the fields, redesign the band, then refresh the tooltips, clear
// the cached curves and repaint. All columns share the editor's single read-out bubble, which a
// press or wheel step creates, a drag fills with text, and a timer removes. Point positions are
// relative to the column while the axis mappings use editor coordinates, so the column's origin is
// added or subtracted at each crossing.
EQFilterControl::EQFilterControl (MultiBandEQEditor& editor, int index)
    : owner (editor),
      bandIndex (index),
      dot (*this)
{
    dot.colour = owner.getLook().accentColour;
    dot.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    dot.setWantsKeyboardFocus (false);

    if (bandIndex >= 0)
    {
        dot.width = 10;
        dot.height = 10;
        if (const auto* band = owner.eq->getBand (bandIndex))
        {
            // qNorm is the wheel's position from 0 to 1, the inverse of the formula in adjustQ.
            // The fourth root gives small Q values more of the travel: Q = 1 gives (0.85 /
            // 19.85)^0.25, about 0.45, although it lies only 4% into the range.
            q = (float) band->getQ();
            // Below the smallest Q the quartic has no real root: the wheel starts at its bottom.
            qNorm = q <= qMin ? 0.0f : juce::jmin (1.0f, std::pow ((q - qMin) / (qMax - qMin), qExponent));
            startFreq = (float) band->getRangeLow();
            endFreq = (float) juce::jmax (band->getRangeHigh(), band->getRangeLow());
        }
    }
    else
    {
        dot.width = 16;
        dot.height = 10;
        dot.isGainPoint = true;
        // There is no Q here; adjustQ must return for this column before it divides by qExponent.
        qExponent = qMin = qMax = 0.0f;
    }

    addAndMakeVisible (dot);
    dot.setBounds (0, 0, dot.width, dot.height);
    // The column itself lets the mouse through and only the point takes events, so a wheel turn
    // beside the point reaches the editor behind.
    setInterceptsMouseClicks (false, true);
}

void EQFilterControl::resized()
{
    updateDotPosition();
}

void EQFilterControl::updateDotPosition()
{
    float x = 0.0f, db = 0.0f;
    if (bandIndex >= 0)
    {
        const auto* band = owner.eq->getBand (bandIndex);
        if (band == nullptr)
            return;
        db = MultiBandEQEditor::gainToDb (band->getGain());
        // Converts from editor to column coordinates, then from the point's centre to its left
        // edge: a frequency at x = 140 in a column starting at 100 puts a 10 pixel point at 35.
        x = owner.xForFrequency ((float) band->getFrequency()) - (float) getX() - (float) (dot.width / 2);
    }
    else
    {
        // The gain point spans the whole column, so x stays 0 and only the height carries a value.
        dot.width = getWidth();
        db = MultiBandEQEditor::gainToDb (owner.eq->getOutputGain());
    }
    const auto y = owner.yForDb (db) - (float) getY() - (float) (dot.height / 2);

    dot.setBounds (juce::roundToInt (juce::jlimit (0.0f, (float) getWidth(), x)),
                   juce::roundToInt (juce::jlimit (0.0f, (float) getHeight(), y)), dot.width, dot.height);
}

void EQFilterControl::updateTooltip()
{
    if (bandIndex < 0)
    {
        dot.setTooltip (juce::String (MultiBandEQEditor::gainToDb (owner.eq->getOutputGain()), 1) + "dB");
        return;
    }
    const auto* band = owner.eq->getBand (bandIndex);
    if (band == nullptr)
        return;
    dot.setTooltip (juce::String ((float) band->getFrequency(), 1) + "Hz, "
                    + juce::String (MultiBandEQEditor::gainToDb (band->getGain()), 1) + "dB" + "\r\n"
                    + MultiBandEQEditor::getTypeName (band->getType()) + ", " + "Q = "
                    + juce::String ((float) band->getQ(), 2));
}

void EQFilterControl::adjustQ (float deltaY)
{
    if (bandIndex < 0)
        return;
    auto* band = owner.eq->getBand (bandIndex);
    if (band == nullptr)
        return;

    // A deltaY of 0.5 adds 0.125: from Q = 1, qNorm goes from about 0.455 to 0.580, and the fourth
    // power below gives a Q of about 2.4. At either end of the range the limit holds qNorm, so
    // further steps leave Q unchanged and notify nobody.
    qNorm = juce::jlimit (0.0f, 1.0f, qNorm + 0.25f * deltaY);
    q = qMin + (qMax - qMin) * std::pow (qNorm, 1.0f / qExponent);
    if ((double) q != band->getQ())
    {
        owner.eq->scheduleParamsChanged();
        band->setQ (q);
        band->updateCoefficients();
    }
    owner.updateBandTooltip (bandIndex);
    owner.clearCurves();
    owner.repaint();
    // Reads back what the band holds, so the bubble shows the band's value and not the requested
    // one.
    q = (float) band->getQ();

    // A bubble already on this column is kept and its countdown restarted, so steady scrolling
    // does not rebuild it. One that belongs to another column is replaced.
    if (owner.popup != nullptr && owner.popup->owner == this)
        owner.popup->startTimer (MultiBandEQEditor::bubbleHideDelayMs);
    else
        owner.createPopup (*this);
    owner.popup->setVisible (true);
    owner.popup->show ("Q = " + juce::String (q, 2));
}

//==============================================================================
using DraggableDot = EQFilterControl::DraggableDot;

DraggableDot::DraggableDot (EQFilterControl& owningColumn)
    : column (owningColumn)
{
    // The point always lies wholly inside its column.
    constrainer.setMinimumOnscreenAmounts (0xffffff, 0xffffff, 0xffffff, 0xffffff);
}

void DraggableDot::mouseEnter (const juce::MouseEvent&)
{
    isMouseOver = true;
    repaint();
    // Hovering selects which single-band curve drawGraph adds; the gain point has no band and
    // leaves that choice alone.
    if (! isGainPoint)
        column.owner.setHoverBand (column.bandIndex);
}

void DraggableDot::mouseExit (const juce::MouseEvent&)
{
    isMouseOver = false;
    repaint();
    if (! isGainPoint)
        column.owner.setHoverBand (-1);
}

void DraggableDot::mouseDown (const juce::MouseEvent& e)
{
    isMouseDown = true;
    repaint();
    // Records where the point was grabbed, which dragComponent needs in mouseDrag.
    dragger.startDraggingComponent (this, e);
    column.owner.createPopup (column).setVisible (true);
}

void DraggableDot::mouseDrag (const juce::MouseEvent& e)
{
    auto& editor = column.owner;
    auto& eq = *editor.eq;
    dragger.dragComponent (this, e, &constrainer);

    const auto graph = editor.graphArea;
    // The distance in pixels from the 0 dB line to the equaliser's gain limit. With a limit of 12
    // dB, a range of 24 dB and a graph 240 high it is 60, so the value stops there even if the
    // pointer goes on.
    const auto halfSpan = eq.getMaxGainDb() / editor.dbRange * graph.getHeight() / 2.0f;
    auto yc = (float) (column.getY() + getY()) + (float) height / 2.0f;
    yc = juce::jlimit (graph.getCentreY() - halfSpan, graph.getCentreY() + halfSpan, yc);
    auto db = (yc < graph.getY() || yc > graph.getBottom()) ? 0.0f : editor.dbAtY (yc);
    if (std::abs (db) < MultiBandEQEditor::zeroSnapDb)
        db = 0.0f;

    juce::String text;
    if (isGainPoint)
    {
        text = juce::String (db, 1) + "dB";
        // The cached curves stay valid here, because they are built from the bands alone and do
        // not include the output gain.
        eq.setOutputGainDb (db);
        column.updateTooltip();
    }
    else if (auto* band = eq.getBand (column.bandIndex))
    {
        auto low = editor.xForFrequency (column.startFreq);
        auto high = editor.xForFrequency (column.endFreq);
        // xForFrequency gives 0 for a frequency outside every column, so an upper limit that maps
        // to nothing is replaced by the column's right edge. This also keeps low below high, as
        // jlimit requires.
        if (high <= low)
            high = (float) column.getRight();
        const auto xc = juce::jlimit (low, high, (float) (column.getX() + getX()) + (float) width / 2.0f);
        const auto hz = editor.frequencyAtX (xc);
        text = juce::String (hz, 1) + "Hz, " + juce::String (db, 1) + "dB";

        // Bands store linear gain: 6 dB becomes about 1.995. The cut to 0 at -100 dB matches the
        // floor of gainToDb.
        const auto gain = db <= -100.0f ? 0.0 : std::pow (10.0, (double) db / 20.0);
        if ((double) hz != band->getFrequency() || gain != band->getGain())
        {
            eq.scheduleParamsChanged();
            band->setFrequency (hz);
            band->setGain (gain);
            band->updateCoefficients();
        }
        editor.updateBandTooltip (column.bandIndex);
        editor.clearCurves();
        editor.repaint();
    }

    // The bubble can be gone by now, since its own timer deletes it.
    if (editor.popup != nullptr)
        editor.popup->show (text);
}

void DraggableDot::mouseUp (const juce::MouseEvent&)
{
    isMouseDown = false;
    repaint();
    if (auto* bubble = column.owner.popup.get())
        bubble->startTimer (MultiBandEQEditor::bubbleHideDelayMs);
}

void DraggableDot::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    column.adjustQ (wheel.deltaY);
}

void DraggableDot::paint (juce::Graphics& g)
{
    if (isGainPoint)
    {
        juce::Colour fill, outline;
        column.owner.getLook().getButtonColours (true, false, false, isMouseDown, isMouseOver, fill, outline);
        g.setColour (fill);
        g.fillRect (getLocalBounds());
        g.setColour (outline);
        g.drawRect (getLocalBounds(), 1);
        return;
    }

    g.setColour (colour.darker (0.4f));
    g.fillEllipse (0.0f, 0.0f, (float) width, (float) height);
    // While pressed, the inner disc takes the rim's colour and the point looks flat; otherwise a 2
    // pixel rim remains around it.
    g.setColour (isMouseDown ? colour.darker (0.4f) : isMouseOver ? colour.brighter (0.4f) : colour);
    g.fillEllipse (2.0f, 2.0f, (float) juce::jmax (0, width - 4), (float) juce::jmax (0, height - 4));
}
} // namespace cmn
