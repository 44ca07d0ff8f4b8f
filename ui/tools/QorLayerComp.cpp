/*
 * Builds, lays out and paints the strip for one looper layer and carries the user's changes back
 * to it. The constructor copies the layer's level, pan, mute and solo into the controls without
 * notification, so showing a value doesn't write it back. Later a click or a slider move arrives
 * in a listener callback, which sets the value on the layer; level and pan changes then call
 * updateGains with the looper's started state. A null layer is allowed: the controls exist but
 * change nothing.
 */
#include "ui/tools/QorLayerComp.h"

#include "common/meters/GainLevelMeter.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "transport/looper/QorLooper.h"
#include "ui/tools/QorLooperEditor.h"
#include "ui/tools/QorPaintHelpers.h"

namespace qor
{
namespace
{
constexpr int popupHoverMs = 2000;

// A click doesn't flip the toggle by itself: buttonClicked still sees the state shown before the
// click, and the toggle changes when showLayerFlags copies the layer's flag.
std::unique_ptr<cmn::SvgDrawableButton> makeStripButton (int resource, int style, float opacity, const juce::String& tooltip)
{
    auto button = std::make_unique<cmn::SvgDrawableButton> (resource, style, false, 0.25f, opacity);
    button->setTooltip (tooltip);
    button->setWantsKeyboardFocus (false);
    button->setClickingTogglesState (false);
    return button;
}
} // namespace

QorLayerComp::QorLayerComp (QorLooperEditor& owner, std::shared_ptr<QorLooperLayer> shown)
    : editor (owner), layer (std::move (shown))
{
    setOpaque (true);

    if (layer != nullptr)
        icon = cmn::createColouredSvgDrawable (iconResource, juce::Colour (layer->colour));

    levelWatcher = layer != nullptr ? layer->getLevelWatcher() : nullptr;
    if (levelWatcher != nullptr && levelWatcher->getNumChannels() > 0)
    {
        levelMeter = std::make_unique<cmn::GainLevelMeter> (levelWatcher->getNumChannels(), juce::Colour());
        levelMeter->setWantsKeyboardFocus (false);
        levelMeter->setLevelWatcher (levelWatcher.get());
        levelMeter->setGainSliderVisible (true);
        levelMeter->addListener (this);
        addAndMakeVisible (*levelMeter);
        levelMeter->setGainPopupDisplay (true, true, nullptr, popupHoverMs);
        levelMeter->setGainSliderValueDB ((float) layer->getLevelDb(), juce::dontSendNotification);
    }

    panSlider = std::make_unique<cmn::PanSlider>();
    addAndMakeVisible (*panSlider);
    panSlider->listeners.add (this);
    panSlider->customPainter = [] (juce::Graphics& g, juce::Rectangle<float> area, const juce::Slider::RotaryParameters&,
                                   double position, bool enabled, bool, bool)
    {
        drawImageStripFrame (getSharedImageHolder (QorSharedImage::AccentKnobStrip), paintResources::accentKnobStrip, g,
                             area, enabled, position);
    };
    panSlider->setPopupDisplayEnabled (true, true, nullptr, popupHoverMs);
    // Pan is kept on the layer as -1 to 1 and shown as -100 to 100, so 0.25 appears as 25;
    // panSliderValueChanged divides by 100 again.
    if (layer != nullptr)
        panSlider->setValue (juce::jlimit (-100.0, 100.0, layer->getPan() * 100.0), juce::dontSendNotification);

    removeButton = makeStripButton (removeResource, juce::DrawableButton::ImageFitted, 0.5f, TRANS ("Remove"));
    muteButton = makeStripButton (muteResource, juce::DrawableButton::ImageOnButtonBackground, 0.65f, TRANS ("Mute"));
    muteButton->customColour = juce::Colour (muteOnColour);
    soloButton = makeStripButton (soloResource, juce::DrawableButton::ImageOnButtonBackground, 0.65f, TRANS ("Solo"));
    soloButton->customColour = juce::Colour (soloOnColour);
    for (auto* button : { removeButton.get(), muteButton.get(), soloButton.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    showLayerFlags();
}

QorLayerComp::~QorLayerComp()
{
    for (auto* button : { removeButton.get(), muteButton.get(), soloButton.get() })
        button->removeListener (this);
    panSlider->listeners.remove (this);
    if (levelMeter != nullptr)
    {
        levelMeter->removeListener (this);
        // The meter was given the watcher as a plain pointer, which is taken back before this
        // strip drops its share of the watcher.
        levelMeter->setLevelWatcher (nullptr);
    }
}

void QorLayerComp::showLayerFlags()
{
    if (layer == nullptr)
        return;
    muteButton->setToggleState (layer->isMuted(), juce::dontSendNotification);
    soloButton->setToggleState (layer->isSoloed(), juce::dontSendNotification);
}

bool QorLayerComp::looperStarted() const
{
    auto* looper = editor.getLooper();
    return looper != nullptr && looper->isStarted();
}

//==============================================================================
void QorLayerComp::resized()
{
    const auto* lf = cmn::paletteFor (*this);
    const auto u = lf != nullptr ? lf->unitHeight : cmn::getLookAndFeelUnitHeight();
    const auto width = getWidth();
    const auto H = getHeight() - juce::jmin (getHeight(), 4);
    const auto rowH = juce::jmin (H, roundEven (1.4f * (float) u));

    // The top row: icon, name, remove.
    nameArea = { 0, 0, width, rowH };
    iconArea = {};
    if (icon != nullptr)
    {
        const auto s = juce::jmin (width, rowH);
        iconArea = { 0, 0, s, rowH };
        nameArea.setLeft (s);
    }
    const auto r = juce::jmin (nameArea.getWidth(), rowH);
    nameArea.setWidth (nameArea.getWidth() - r);
    // The button's cell is r wide at the right end, with 4 pixels free on each side: with r = 28
    // the button starts at width - 24 and is 20 wide. For r below 8 the size stops at 0.
    removeButton->setBounds (width - r + 4, 4, juce::jmax (r - 8, 0), juce::jmax (rowH - 8, 0));

    if (levelMeter == nullptr)
        return;

    // The pan knob at the bottom, the meter above it, mute and solo between the two.
    auto avail = H - rowH;
    // Heights are taken from avail in turn: the knob, the gap, then the meter gets the rest. With
    // H = 300 and rowH = 28, avail goes 272, 230, 222, so the meter ends at 250 and the knob
    // begins at 258.
    const auto ph = juce::jmin (avail, panKnobSize);
    panSlider->setBounds ((width - panKnobSize) / 2, H - ph, panKnobSize, ph);
    avail -= ph;
    avail -= juce::jmin (avail, panGap);

    const auto meterShown = avail > 0 && width > 0;
    levelMeter->setVisible (meterShown);
    levelMeter->setBounds ((width - meterWidth) / 3, rowH, meterWidth, juce::jmax (0, avail));

    const auto b = roundEven (1.2f * (float) u);
    const auto half = b / 2;
    const auto side = juce::jmax (0, juce::jmin (b, (width - 2 * half) / 2));
    const auto meterBottom = rowH + avail, knobTop = H - ph;
    // Centres the buttons on the gap between meter and knob. With meterBottom 250, knobTop 258 and
    // b = 24, y is 254 - 12 = 242, so they reach past the gap on both sides.
    const auto y = (meterBottom + knobTop) / 2 - b / 2;
    muteButton->setBounds (half, y, side, b);
    soloButton->setBounds (width - half - side, y, side, b);
}

void QorLayerComp::paint (juce::Graphics& g)
{
    drawRoundedDarkPanel (g, getLocalBounds(), false);

    if (icon != nullptr && ! iconArea.isEmpty())
        icon->drawWithin (g, iconArea.reduced (3).toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 0.65f);

    if (layer == nullptr || nameArea.isEmpty() || layer->name.isEmpty())
        return;
    const auto* lf = cmn::paletteFor (*this);
    g.setFont (lf != nullptr ? lf->baseFont : juce::Font (15.0f));
    g.setColour (juce::Colour (layer->colour).withAlpha ((juce::uint8) 0xBF));
    g.drawText (layer->name, nameArea.reduced (nameArea.getHeight() / 4, 0), juce::Justification::centredLeft, true);
}

//==============================================================================
void QorLayerComp::buttonClicked (juce::Button* button)
{
    if (layer == nullptr)
        return;

    if (button == removeButton.get())
    {
        // Removal waits until the click handler has returned, since a change of the looper makes
        // the editor rebuild its strips, which would destroy this one while its button is still
        // being handled. The safe pointer turns null if the strip has gone by then.
        juce::Component::SafePointer<QorLayerComp> strip (this);
        juce::MessageManager::callAsync ([strip]
        {
            if (strip == nullptr)
                return;
            // A copy of the shared pointer keeps the layer alive through removeLayer even if the
            // strip is destroyed meanwhile.
            const auto shown = strip->layer;
            if (auto* looper = strip->editor.getLooper())
                looper->removeLayer (shown);
        });
        return;
    }
    if (button == muteButton.get())
    {
        // The toggle still shows the old flag, so its opposite is the wanted one: an unmuted layer
        // shows false and gets setMute (true). Reading the flags back then shows what the layer
        // took.
        layer->setMute (! muteButton->getToggleState());
        showLayerFlags();
    }
    else if (button == soloButton.get())
    {
        layer->setSolo (! soloButton->getToggleState());
        showLayerFlags();
    }
}

void QorLayerComp::meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB)
{
    // A level equal to the layer's own is dropped, so the gains aren't updated again for it.
    if (layer == nullptr || meter != levelMeter.get() || (double) dB == layer->getLevelDb())
        return;
    layer->setLevelDb (juce::jlimit (-100.0, 12.0, (double) dB));
    layer->updateGains (looperStarted());
}

void QorLayerComp::panSliderValueChanged (cmn::PanSlider* slider, float value)
{
    if (layer == nullptr || slider != panSlider.get() || ! panSlider->isVisible())
        return;
    const auto v = (double) value / 100.0;
    if (v == layer->getPan())
        return;
    layer->setPan (juce::jlimit (-1.0, 1.0, v));
    layer->updateGains (looperStarted());
}
} // namespace qor
