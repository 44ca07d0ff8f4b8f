#pragma once

#include "engine/midi/QorMidiCtrlMapping.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace qor
{
class QorMidiCtrlManager;

/**
    The controllers the user assigned to the commands of the manager's table, in order of creation,
    and their settings form (root "MidiCtrlsMappings", one "mapping" child per controller with
    hexadecimal "cmdId" and "ctrl" = mode << 24 | channel << 16 | controller << 8).

    Edited on the message thread only. Every edit through addCtrl, removeCtrl and clear sends a
    (coalesced) change message; when this is the owner's own set, every finished edit also hands the
    owner a fresh snapshot for its worker thread.
*/
class QorMidiCtrlMappingSet : public juce::ChangeBroadcaster
{
public:
    explicit QorMidiCtrlMappingSet (QorMidiCtrlManager& owner);

    /** Assigns a controller to a command; a negative index, or one not below the controller
        count, appends. Does nothing for a message that is not a control change, a controller the
        command already holds, or an id unknown to the owner's table. */
    void addCtrl (int commandId, const QorMidiCtrl& ctrl, int index = -1);

    /** Removes the controller at index of the command's (last) mapping; the mapping stays. */
    void removeCtrl (int commandId, int index);

    /** The controllers of the first mapping with that id, or none. */
    juce::Array<QorMidiCtrl> getCtrls (int commandId) const;

    void clear();

    /** Deletes every mapping of the command, each deletion sending a change message. */
    void removeMappings (int commandId);

    int size() const noexcept { return mappings.size(); }
    const QorMidiCtrlMapping* getMapping (int index) const noexcept { return mappings[index]; }

    /** Replaces the content from the settings form; malformed children are skipped. */
    void loadFromXml (const juce::XmlElement& element);

    /** The settings form of this set as the difference to defaults. */
    std::unique_ptr<juce::XmlElement> createXml (const QorMidiCtrlMappingSet& defaults) const;

    /** The settings value of one controller ("ctrl" before hex formatting). */
    static std::uint32_t encodeCtrl (const QorMidiCtrl& ctrl) noexcept;

private:
    QorMidiCtrlMapping* findLast (int commandId) const noexcept;
    void publish();

    QorMidiCtrlManager& owner;
    juce::OwnedArray<QorMidiCtrlMapping> mappings;
    int publishHeld = 0; // loadFromXml publishes once, at its end

    JUCE_DECLARE_NON_COPYABLE (QorMidiCtrlMappingSet)
};
} // namespace qor
