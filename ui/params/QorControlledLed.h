#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorEffectInfo;

/** The small lamp beside a parameter control, or beside an effect's on/off switch, while a MIDI
    controller slot drives it: "C" and the number of the controller command ("Control 3" shows
    "C3"), a tooltip naming that command, and a click that opens the controller assignments
    through the nearest centre editor. Reads only the effect's second binding list, the one MIDI
    controllers drive; its owner makes, refreshes (updateState) and deletes it. [message] */
class QorControlledLed : public juce::Button
{
public:
    /** paramIndex is a position in the effect's parameter list, or -1 for its on/off switch. */
    QorControlledLed (std::shared_ptr<QorEffectInfo> effect, int paramIndex);
    ~QorControlledLed() override;

    /** Re-reads the bindings: the first one in list order that targets this lamp (target
        paramIndex + 1) sets the number and the tooltip; without one (or with a negative slot) the
        tooltip is cleared and the number kept. Does not repaint. */
    void updateState();

    /** The controller command's number (1 to 8); 0 until a binding has been found. */
    int getControllerNumber() const noexcept { return controllerNumber; }
    int getParamIndex() const noexcept { return paramIndex; }
    const std::shared_ptr<QorEffectInfo>& getEffect() const noexcept { return effect; }

    /** "C", followed by the number once one has been found. */
    juce::String getLedText() const;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void openControllerAssignments();

    std::shared_ptr<QorEffectInfo> effect;
    int paramIndex = -1;
    int controllerNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorControlledLed)
};
} // namespace qor
