#pragma once

#include "common/core/ListenerList.h"

#include <array>
#include <memory>

namespace qor
{
class QorDevice;

/** Seam for MIDI control: the attached device, the listeners of controller commands and the last
    controller values that a preset switch re-applies. The MIDI controller work replaces it. */
class QorMidiCtrlManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midiMessageReceived() {}
        virtual void midiCtrlCommand (int /*commandId*/, int /*value*/) {}
    };

    static constexpr int numControlSlots = 8;

    /** The attached device, or null. [message] */
    void setDevice (const std::shared_ptr<QorDevice>& d) { device = d; }
    std::shared_ptr<QorDevice> getDevice() const { return device.lock(); }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }
    bool hasListener (Listener* l) const { return listeners.contains (l); }

    /** Delivers a controller command to every listener. [message] */
    void sendCommand (int commandId, int value)
    {
        listeners.call ([&] (Listener& l) { l.midiCtrlCommand (commandId, value); });
    }

    /** Last values (0..127, -1 when none arrived) of Control 1..8 and the two pedals. */
    std::array<int, numControlSlots> controlValues { -1, -1, -1, -1, -1, -1, -1, -1 };
    int volumePedalValue = -1;
    int wahPedalValue = -1;

private:
    std::weak_ptr<QorDevice> device;
    cmn::ListenerList<Listener> listeners;
};
} // namespace qor
