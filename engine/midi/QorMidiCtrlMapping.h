#pragma once

#include "engine/midi/QorMidiCtrl.h"

namespace qor
{
/** One command with its controllers, in the order they were assigned. A mapping whose last
    controller was removed stays and behaves like no mapping. */
class QorMidiCtrlMapping
{
public:
    QorMidiCtrlMapping() = default;
    QorMidiCtrlMapping (int id, const QorMidiCtrl& first) : commandId (id) { ctrls.add (first); }

    /** True when the message is a control change and one of the controllers is the same controller. */
    bool containsCtrl (const juce::MidiMessage& message) const noexcept
    {
        if (! message.isController())
            return false;
        for (const auto& c : ctrls)
            if (c.isSameController (message))
                return true;
        return false;
    }

    int commandId = 0;
    juce::Array<QorMidiCtrl> ctrls;
};
} // namespace qor
