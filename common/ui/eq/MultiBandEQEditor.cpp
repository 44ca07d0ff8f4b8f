/*
 * Builds and lays out an equaliser editor: a toolbar, one column and type box per band, and a gain
 * column at the right. The MultiBandEQ holds the state; its listener calls lead either to a full
 * rebuild of the columns or to a refresh of their points and tooltips. Each column covers its own
 * frequency range on a logarithmic scale, and the conversions between pixels, hertz and decibels
 * read the column bounds and graphArea, so they depend on resized having run. Both curves are
 * emptied by clearCurves after a rebuild, a type change or a resize.
 */
#include "common/ui/eq/MultiBandEQEditor.h"

#include "common/ui/eq/MultiBandEQPresets.h"

#include <cmath>

namespace cmn
{
namespace
{
constexpr int gainColumnWidth = 40;
constexpr int gainColumnInitialHeight = 60;
constexpr float typeStripUnits = 1.7f;
} // namespace

juce::Colour MultiBandEQEditor::getBandColour (int band)
{
    const auto n = (int) bandColours.size();
    // The remainder of a negative number is negative in C++, so n is added and the remainder taken
    // again: band -1 gives the last colour and band n the first.
    return juce::Colour (bandColours[(size_t) (((band % n) + n) % n)]);
}

juce::String MultiBandEQEditor::getTypeName (int type)
{
    switch (type)
    {
        case 1: return TRANS ("Low Pass filter");
        case 2: return TRANS ("High Pass filter");
        case 3: return TRANS ("Band Pass filter");
        case 4: return TRANS ("Notch filter");
        case 5: return TRANS ("All Pass filter");
        case 6: return TRANS ("Low Shelf filter");
        case 7: return TRANS ("High Shelf filter");
        case 8: return TRANS ("Peak filter");
        default: return {};
    }
}

float MultiBandEQEditor::gainToDb (double gain)
{
    const auto g = (float) gain;
    // Zero and below have no logarithm and get the floor of -100 dB. A gain of 2 gives about +6
    // dB, and 0.000001 would give -120 but is raised to -100.
    if (g <= 0.0f)
        return -100.0f;
    return juce::jmax (-100.0f, 20.0f * std::log10 (g));
}

BaseLookAndFeel& MultiBandEQEditor::getLook() const noexcept
{
    if (auto* lf = getAppLookAndFeel())
        return *lf;
    // The constructor makes ownLook when the program has no look-and-feel installed.
    return *ownLook;
}

//==============================================================================
MultiBandEQEditor::MultiBandEQEditor (std::shared_ptr<MultiBandEQ> equaliser)
    : eq (std::move (equaliser))
{
    jassert (eq != nullptr);
    // The program always installs its look-and-feel; a bare host (a test, a tool) gets one of ours.
    if (getAppLookAndFeel() == nullptr)
        ownLook = std::make_unique<BaseLookAndFeel>();

    auto& lf = getLook();
    curveColour = lf.accentColour;

    toolbar.backgroundShade = 1;
    toolbar.gradientBackground = true;
    toolbar.borderLines = juce::BorderSize<int> (1);
    const auto thickness = toolbar.getThickness();

    toolbar.addItem (new AppToolbar::Spacer (0.5f));

    resetButton = new SvgDrawableButton (resetResource, juce::DrawableButton::ImageFitted, false, 0.15f, 0.9f);
    resetButton->setSize (thickness - 1, thickness - 1);
    toolbar.addItem (resetButton, TRANS ("Reset EQ"));
    resetButton->addListener (this);

    toolbar.addBlankItem();

    presetsButton = new SvgDrawableButton (presetsResource, juce::DrawableButton::ImageFitted, false, 0.15f, 0.9f);
    presetsButton->setSize (thickness - 1, thickness - 1);
    toolbar.addItem (presetsButton, TRANS ("EQ Presets"));
    presetsButton->addListener (this);

    toolbar.addItem (new AppToolbar::Spacer (0.0f));

    const auto enableText = TRANS ("Enable");
    enableButton = new juce::TextButton (enableText);
    // The width follows the translated text: 41.3 pixels round up to 42 and give a button of 63.
    enableButton->setSize (juce::roundToInt (1.5 * std::ceil (lf.baseFont.getStringWidthFloat (enableText))),
                           juce::roundToInt (typeStripUnits * (float) lf.unitHeight));
    enableButton->setClickingTogglesState (true);
    // Set without a notification, so showing the current state is not taken for a click.
    enableButton->setToggleState (eq->isActive(), juce::dontSendNotification);
    toolbar.addItem (enableButton, TRANS ("Equalizer on/off"));
    enableButton->addListener (this);

    toolbar.addItem (new AppToolbar::Spacer (0.0f));
    for (int i = 0; i < 3; ++i)
        toolbar.addBlankItem();
    toolbar.addItem (new AppToolbar::Spacer (0.5f));
    addAndMakeVisible (toolbar);

    // Band -1 stands for the overall gain. This control must exist before rebuildBandControls,
    // which updates it at its end.
    gainControl = std::make_unique<EQFilterControl> (*this, -1);
    gainControl->setSize (gainColumnWidth, gainColumnInitialHeight);
    addAndMakeVisible (*gainControl);

    // No layout yet: setSize below triggers resized once the width is known.
    rebuildBandControls (false);

    const auto margin = 3 * (int) std::ceil (lf.baseFont.getStringWidthFloat ("W"));
    // One column width per band plus one for the gain: three bands need four widths and the
    // margin.
    setSize (margin + columnWidthPerBand * eq->getNumBands() + columnWidthPerBand, heightPixels);

    // Registered last, so a change call cannot find the editor half built.
    eq->addListener (this);
}

MultiBandEQEditor::~MultiBandEQEditor()
{
    // Unregistered first, so that no change call reaches columns that are being deleted. The popup
    // goes before the controls because it keeps a pointer to one of them.
    eq->removeListener (this);
    popup.reset();
    gainControl.reset();
    while (! bandControls.isEmpty())
        bandControls.removeLast();
    while (! bandTypeBoxes.isEmpty())
        bandTypeBoxes.removeLast();
}

//==============================================================================
void MultiBandEQEditor::rebuildBandControls (bool relayout)
{
    // The popup points at one of the columns deleted below, so it has to go first.
    deletePopup();
    while (! bandTypeBoxes.isEmpty())
        bandTypeBoxes.removeLast();
    while (! bandControls.isEmpty())
        bandControls.removeLast();

    // These copies serve the drawing and conversion code; they are refreshed here, along with the
    // columns that match them.
    bandCount = eq->getNumBands();
    minFreq = eq->getLowestFrequency();
    maxFreq = eq->getHighestFrequency();
    dbRange = eq->getMaxGainDb();
    // The hovered point is gone with its column: no hover curve until the mouse enters another.
    hoverBand = -1;
    // A loaded preset brings its own on/off flag.
    if (enableButton != nullptr)
        enableButton->setToggleState (eq->isActive(), juce::dontSendNotification);

    for (int k = 0; k < bandCount; ++k)
    {
        auto* band = eq->getBand (k);
        // The box and the column of a band share one index in their arrays; comboBoxChanged relies
        // on it to find the band.
        auto* box = bandTypeBoxes.add (new AppComboBox (juce::String()));
        for (const auto& item : typeItems)
            box->addItem (TRANS (item.text), item.type);
        box->setWantsKeyboardFocus (false);
        // A missing band gets id 0, which shows no selection. Without the notification being held
        // back, filling the box could count as a type change by the user.
        box->setSelectedId (band != nullptr ? band->getType() : 0, juce::dontSendNotification);
        addAndMakeVisible (box);
        box->addListener (this);

        auto* column = bandControls.add (new EQFilterControl (*this, k));
        column->dot.colour = getBandColour (k);
        addAndMakeVisible (column);
        // Runs after both additions, as updateBandTooltip returns early when either array has no
        // entry for the band.
        updateBandTooltip (k);
    }

    clearCurves();
    if (relayout)
        resized();
    // The gain control outlives the rebuild, so its point and tooltip need refreshing by hand.
    gainControl->updateDotPosition();
    gainControl->updateTooltip();
}

void MultiBandEQEditor::updateBandTooltip (int band)
{
    if (band < 0)
    {
        gainControl->updateTooltip();
        return;
    }
    if (band >= bandControls.size() || band >= bandTypeBoxes.size())
        return;
    const auto* b = eq->getBand (band);
    if (b == nullptr)
        return;

    const auto name = getTypeName (b->getType());
    // A type 8 band from 100 to 1000 Hz with Q 0.707 reads, untranslated, "100.0-1000.0 Hz, " and
    // on the next line "Peak filter, Q = 0.71". An unknown type leaves out the name with its
    // comma.
    bandTypeBoxes[band]->setTooltip (juce::String ((float) b->getRangeLow(), 1) + "-"
                                     + juce::String ((float) b->getRangeHigh(), 1) + " Hz, " + "\r\n"
                                     + (name.isNotEmpty() ? name + ", " : juce::String()) + "Q = "
                                     + juce::String ((float) b->getQ(), 2));
    bandControls[band]->updateTooltip();
}

//==============================================================================
float MultiBandEQEditor::frequencyAtX (float x) const
{
    for (auto* column : bandControls)
    {
        const auto x0 = (float) column->getX();
        const auto w = (float) column->getWidth();
        // Both edges count as inside, so the left one of two touching columns answers for their
        // shared edge. An x outside the columns gives 0.
        if (x0 <= x && x <= x0 + w)
        {
            if (w <= 0.0f || column->startFreq <= 0.0f)
                return column->startFreq;
            // Equal distances multiply the frequency by equal factors: halfway across a column
            // from 100 to 1000 Hz lies about 316 Hz, not 550.
            return column->startFreq * std::pow (column->endFreq / column->startFreq, (x - x0) / w);
        }
    }
    return 0.0f;
}

float MultiBandEQEditor::xForFrequency (float hz) const
{
    const auto n = bandControls.size();
    for (int i = 0; i < n; ++i)
    {
        const auto* column = bandControls[i];
        // A frequency on the border of two columns belongs to the right one. The last column also
        // includes its end, or the highest frequency would have no place.
        const auto inside = column->startFreq <= hz && (hz < column->endFreq || (i == n - 1 && hz <= column->endFreq));
        if (! inside)
            continue;
        const auto x0 = (float) column->getX();
        if (column->startFreq <= 0.0f || column->endFreq <= column->startFreq)
            return x0;
        // The inverse of frequencyAtX: about 316 Hz in a 100 to 1000 Hz column that starts at x =
        // 50 and is 200 wide gives x = 150.
        return x0 + (float) column->getWidth() * std::log (hz / column->startFreq)
                        / std::log (column->endFreq / column->startFreq);
    }
    return 0.0f;
}

float MultiBandEQEditor::yForDb (float db) const
{
    // 0 dB lies at mid-height and dbRange at the top edge. With a graph from y = 50, 200 high, and
    // a range of 20, +10 dB lands at y = 100; dbAtY turns that back into 10.
    return graphArea.getY() + graphArea.getHeight() / 2.0f - db * graphArea.getHeight() / (2.0f * dbRange);
}

float MultiBandEQEditor::dbAtY (float y) const
{
    if (graphArea.getHeight() <= 0.0f)
        return 0.0f;
    return dbRange - (y - graphArea.getY()) * 2.0f * dbRange / graphArea.getHeight();
}

float MultiBandEQEditor::getOverallDb (float hz) const
{
    if (bandCount < 1)
        return 0.0f;
    float m = 1.0f;
    // The magnitudes multiply, which adds their decibels: 2 and 0.5 cancel to 0 dB. A missing band
    // counts as 1.
    for (int k = 0; k < bandCount; ++k)
        if (const auto* band = eq->getBand (k))
            m *= (float) band->getMagnitude (hz);
    return gainToDb (m);
}

//==============================================================================
void MultiBandEQEditor::comboBoxChanged (juce::ComboBox* box)
{
    // A box that is not one of the type boxes gives -1 and is ignored.
    const auto index = bandTypeBoxes.indexOf (dynamic_cast<AppComboBox*> (box));
    if (index < 0)
        return;
    auto* band = eq->getBand (index);
    if (band == nullptr)
        return;

    const auto type = box->getSelectedId();
    if (type != band->getType())
    {
        eq->scheduleParamsChanged();
        // The type is set before the coefficients are recalculated, so that they are computed for
        // the new filter.
        band->setType (type);
        band->updateCoefficients();
    }
    updateBandTooltip (index);
    clearCurves();
    repaint();
}

void MultiBandEQEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    // The button has already toggled itself when this call arrives, so its state is the new one.
    if (button == enableButton)
        eq->setActive (enableButton->getToggleState());
    else if (button == resetButton)
        eq->setNumBands (1, 0, true);
    else if (button == presetsButton)
        MultiBandEQPresets::showCallOut (eq, *presetsButton);
}

void MultiBandEQEditor::eqBandsChanged (MultiBandEQ* changed)
{
    if (changed == eq.get())
        rebuildBandControls (true);
}

void MultiBandEQEditor::eqParamsChanged (MultiBandEQ* changed)
{
    if (changed != eq.get())
        return;
    // The columns are refreshed in place rather than rebuilt, so they keep their identity and any
    // mouse interaction in progress.
    for (int i = 0; i < bandControls.size(); ++i)
    {
        bandControls[i]->updateDotPosition();
        updateBandTooltip (i);
    }
    gainControl->updateDotPosition();
    gainControl->updateTooltip();
}

//==============================================================================
void MultiBandEQEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // graphArea leaves out the margin, the label and type strips and the gain column, so the
    // tooltip is cleared over those.
    if (graphArea.contains (p.toFloat()))
    {
        const auto hz = frequencyAtX ((float) p.x);
        setTooltip (juce::String (hz, 1) + "Hz, " + juce::String (getOverallDb (hz), 1) + "dB");
    }
    else
    {
        setTooltip ({});
    }
}

void MultiBandEQEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.getPosition();
    if (! graphArea.contains (p.toFloat()))
        return;
    // The event position and the column bounds are both in this component's coordinates; only the
    // first column that contains the point is adjusted.
    for (auto* column : bandControls)
        if (column->getBounds().contains (p))
        {
            column->adjustQ (wheel.deltaY);
            return;
        }
}

void MultiBandEQEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLook().fieldColour);
    drawGraph (g);
}

void MultiBandEQEditor::resized()
{
    auto& lf = getLook();
    const auto margin = 3.0f * std::ceil (lf.baseFont.getStringWidthFloat ("W"));
    const auto labelStrip = 3.0f * lf.baseFont.getHeight();
    const auto typeStrip = (float) juce::roundToInt (typeStripUnits * (float) lf.unitHeight);
    const auto thickness = toolbar.vertical ? toolbar.getWidth() : toolbar.getHeight();

    toolbar.setBounds (0, 0, getWidth(), thickness);

    const auto top = (float) juce::jmin (thickness, getHeight());
    juce::Rectangle<float> area (0.0f, top, (float) getWidth(), (float) getHeight() - top);
    area.removeFromTop (typeStrip);
    area.removeFromLeft (margin);
    area.removeFromBottom (labelStrip);
    graphArea = area;

    // At this stage graphArea still includes the gain column: 600 pixels and five bands give six
    // columns of 100.
    const auto columnWidth = graphArea.getWidth() / (float) (eq->getNumBands() + 1);
    const auto numColumns = bandControls.size();
    for (int i = 0; i < numColumns; ++i)
    {
        // Each x is computed from the unrounded width, so rounding errors do not add up from
        // column to column.
        const auto x = graphArea.getX() + (float) i * columnWidth;
        if (i < bandTypeBoxes.size())
            bandTypeBoxes[i]->setBounds (juce::roundToInt (x), thickness, juce::roundToInt (columnWidth),
                                         (int) typeStrip);
        bandControls[i]->setBounds (juce::roundToInt (x), juce::roundToInt (graphArea.getY()),
                                    juce::roundToInt (columnWidth), juce::roundToInt (graphArea.getHeight()));
    }

    // The gain column reaches half a point beyond the graph at both ends, so that its point's
    // centre travels exactly over the graph's height.
    const auto afterLast = graphArea.getX() + (float) numColumns * columnWidth;
    const auto dotHeight = gainControl->dot.height;
    gainControl->setBounds (juce::roundToInt (afterLast + (columnWidth - (float) gainControl->getWidth()) / 2.0f),
                            juce::roundToInt (graphArea.getY()) - dotHeight / 2, gainControl->getWidth(),
                            juce::roundToInt (graphArea.getHeight()) + dotHeight);
    gainControl->updateDotPosition();

    // Cut back to the band columns only after all columns have been placed from the full width; in
    // the example above 600 becomes 500. The minimum keeps the width from going below 0.
    graphArea.setWidth (graphArea.getWidth() - juce::jmin (graphArea.getWidth(), columnWidth));

    for (auto* column : bandControls)
    {
        column->gridLines.clear();
        // Lines stand at equal steps in hertz, so they crowd to the right on the logarithmic
        // scale: a column from 100 to 1000 Hz gets 325, 550 and 775 Hz. This needs the column
        // bounds set above.
        const auto step = (column->endFreq - column->startFreq) / 4.0f;
        // A step of zero or less would keep the loop below from ever reaching endFreq.
        if (step <= 0.0f)
            continue;
        const auto right = (float) column->getRight();
        for (auto f = column->startFreq + step; f < column->endFreq; f += step)
        {
            const auto x = xForFrequency (f);
            if (x >= right)
                break;
            // Lines on the column's own edges are left out. The stored x is in the editor's
            // coordinates, not the column's.
            if (x > (float) column->getX())
                column->gridLines.push_back (x);
        }
        column->updateDotPosition();
    }

    // The curves were emptied or built for the old size, and their points no longer match the new
    // pixel positions.
    clearCurves();
}

//==============================================================================
MultiBandEQEditor::PopupDisplayComponent& MultiBandEQEditor::createPopup (EQFilterControl& column)
{
    // The old popup is destroyed before the new one is made; assignment alone would have both
    // alive for a moment.
    popup.reset();
    popup = std::make_unique<PopupDisplayComponent> (*this, &column);
    addAndMakeVisible (*popup);
    return *popup;
}

void MultiBandEQEditor::deletePopup()
{
    popup.reset();
}

void MultiBandEQEditor::clearCurves()
{
    responseCurve.clear();
    hoverCurve.clear();
}

void MultiBandEQEditor::setHoverBand (int band)
{
    // Repeated calls for the same band keep the hover curve and cause no repaint; -1 means no
    // band.
    if (hoverBand != band)
    {
        hoverCurve.clear();
        repaint();
    }
    hoverBand = band;
}

//==============================================================================
MultiBandEQEditor::PopupDisplayComponent::PopupDisplayComponent (MultiBandEQEditor& ed, EQFilterControl* column)
    : owner (column),
      font (ed.getLook().baseFont),
      editor (ed)
{
    setAlwaysOnTop (true);
    setAllowedPlacement (juce::BubbleComponent::below);
    setLookAndFeel (&ed.getLook());
}

void MultiBandEQEditor::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = (int) std::ceil (font.getStringWidthFloat (text)) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void MultiBandEQEditor::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (editor.getLook().textColour);
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

void MultiBandEQEditor::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    // This deletes the popup whose callback is running, so the timer is stopped beforehand and
    // nothing may touch the object afterwards.
    editor.deletePopup();
}

void MultiBandEQEditor::PopupDisplayComponent::show (const juce::String& newText)
{
    // The text is stored before setPosition, because placing the bubble asks getContentSize, which
    // measures it.
    text = newText;
    if (owner != nullptr)
        setPosition (owner);
    repaint();
}
} // namespace cmn
