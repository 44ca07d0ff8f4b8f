/*
 * Shows the number of the MIDI controller slot bound to a parameter or switch and opens the
 * assignments on a click. updateState copies the slot out of the effect's bindings into
 * controllerNumber, which getLedText turns into the text paintButton draws. Painting never looks
 * at the bindings, so updateState has to run again after they change.
 */
#include "ui/params/QorControlledLed.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SendMouseExit.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "ui/main/QorPresetEffectsEditor.h"

namespace qor
{
QorControlledLed::QorControlledLed (std::shared_ptr<QorEffectInfo> effectToShow, int index)
    : juce::Button ({}), effect (std::move (effectToShow)), paramIndex (index)
{
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { openControllerAssignments(); };
    updateState();
}

QorControlledLed::~QorControlledLed() = default;

void QorControlledLed::updateState()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (effect == nullptr)
    {
        setTooltip ({});
        return;
    }

    // Targets are shifted by one so that 0 means the on/off switch: paramIndex -1 gives 0,
    // parameter 2 gives 3.
    const auto target = paramIndex + 1;
    int slot = -1;
    bool found = false;
    {
        // Held only for the search; the slot is copied out, so the tooltip is built after the lock
        // is released.
        const juce::ScopedLock lock (effect->ctrlLock2);
        for (const auto& binding : effect->ctrlBindings2)
        {
            if (binding.target == target)
            {
                slot = binding.slot;
                found = true;
                break;
            }
        }
    }

    if (found && slot >= 0)
    {
        // Slots count from 0 and the shown numbers from 1, so slot 2 reads "C3".
        controllerNumber = slot + 1;
        setTooltip (TRANS ("Controller") + ": " + QorMidiCtrlManager::getControlCommandName (slot));
    }
    else
    {
        setTooltip ({});
    }
}

juce::String QorControlledLed::getLedText() const
{
    return controllerNumber > 0 ? "C" + juce::String (controllerNumber) : juce::String ("C");
}

void QorControlledLed::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto* lf = cmn::getAppLookAndFeel();
    if (lf != nullptr)
        lf->drawImageButtonBackground (g, *this, true, highlighted, down);

    const auto colour = juce::Colours::lightgreen;
    g.setColour (highlighted || down ? colour : colour.withAlpha ((juce::uint8) 191));
    const auto font = lf != nullptr ? lf->boldFont : juce::Font (15.0f, juce::Font::bold);
    // The text height is capped at the lamp's height; a taller lamp does not enlarge the font.
    g.setFont (font.withHeight (juce::jmin ((float) getHeight(), font.getHeight())));
    g.drawFittedText (getLedText(), getLocalBounds(), juce::Justification::centred, 1);
}

void QorControlledLed::openControllerAssignments()
{
    if (effect == nullptr)
        return;

    // Stays null for the on/off switch (-1) or an index past the list, and is passed on as null.
    std::shared_ptr<QorParamInfo> parameter;
    if (paramIndex >= 0 && paramIndex < (int) effect->parameters.size())
        parameter = effect->parameters[(size_t) paramIndex];

    // The lamp drops its hover look before the window opens over it.
    cmn::sendMouseExit (this);
    if (auto* centre = findParentComponentOfClass<QorPresetEffectsEditor>())
        centre->showControllerAssignments (parameter);
}
} // namespace qor
