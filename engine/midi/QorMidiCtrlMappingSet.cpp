/*
 * Keeps the controller assignments of the MIDI commands, passes them to the worker thread as
 * snapshots and converts them to and from the settings XML. An edit changes the controller list of
 * the command's mapping, then publishes a snapshot and sends a change message. New mappings are
 * created in addCtrl alone, and loadFromXml goes through it, so loaded entries meet the same
 * checks as direct edits. Saving writes the differences to a second set, while loading starts from
 * an empty one.
 */
#include "engine/midi/QorMidiCtrlMappingSet.h"

#include "engine/midi/QorMidiCtrlManager.h"

namespace qor
{
namespace
{
    const juce::Identifier rootTag ("MidiCtrlsMappings");
    const juce::Identifier mappingTag ("mapping");
    const juce::Identifier unmappingTag ("unmapping");
    const juce::Identifier basedOnDefaultsAttr ("basedOnDefaults");
    const juce::Identifier cmdIdAttr ("cmdId");
    const juce::Identifier ctrlAttr ("ctrl");

    juce::String toHex (std::uint32_t v) { return juce::String::toHexString ((juce::int64) v); }
} // namespace

QorMidiCtrlMappingSet::QorMidiCtrlMappingSet (QorMidiCtrlManager& o) : owner (o) {}

QorMidiCtrlMapping* QorMidiCtrlMappingSet::findLast (int commandId) const noexcept
{
    for (int i = mappings.size(); --i >= 0;)
        if (mappings.getUnchecked (i)->commandId == commandId)
            return mappings.getUnchecked (i);
    return nullptr;
}

void QorMidiCtrlMappingSet::publish()
{
    // A set that is not the one installed in the owner, such as a separate set of defaults, stays
    // silent, because the owner publishes its own set and not the caller.
    if (publishHeld == 0 && owner.getMappingSet() == this)
        owner.publishSnapshot();
}

void QorMidiCtrlMappingSet::addCtrl (int commandId, const QorMidiCtrl& ctrl, int index)
{
    if (! ctrl.message.isController())
        return;
    for (const auto* m : mappings)
    {
        if (m->containsCtrl (ctrl.message))
        {
            if (m->commandId == commandId)
                return;
            break;
        }
    }

    if (auto* m = findLast (commandId))
    {
        // With two controllers present, index 1 inserts between them, while 2 or -1 appends.
        if (index < 0 || index >= m->ctrls.size())
            m->ctrls.add (ctrl);
        else
            m->ctrls.insert (index, ctrl);
    }
    else
    {
        // The id is checked only when a mapping would be created. The command table must therefore
        // be filled before settings are loaded, or their entries are dropped.
        if (owner.findCommand (commandId) == nullptr)
            return;
        // Reached only when no mapping has this id, so a command has at most one mapping and
        // searches from either end find the same one.
        mappings.add (new QorMidiCtrlMapping (commandId, ctrl));
    }
    publish();
    sendChangeMessage();
}

void QorMidiCtrlMappingSet::removeCtrl (int commandId, int index)
{
    auto* m = findLast (commandId);
    if (m == nullptr)
        return;
    if (index >= 0 && index < m->ctrls.size())
    {
        m->ctrls.remove (index);
    }
    publish();
    sendChangeMessage();
}

juce::Array<QorMidiCtrl> QorMidiCtrlMappingSet::getCtrls (int commandId) const
{
    for (const auto* m : mappings)
        if (m->commandId == commandId)
            return m->ctrls;
    return {};
}

void QorMidiCtrlMappingSet::clear()
{
    mappings.clear (true);
    publish();
    sendChangeMessage();
}

void QorMidiCtrlMappingSet::removeMappings (int commandId)
{
    for (int i = mappings.size(); --i >= 0;)
    {
        if (mappings.getUnchecked (i)->commandId != commandId)
            continue;
        mappings.remove (i);
        publish();
        sendChangeMessage();
    }
}

void QorMidiCtrlMappingSet::loadFromXml (const juce::XmlElement& element)
{
    if (! element.hasTagName (rootTag.toString()))
        return;

    // The children are differences to the default mappings; there are none, so either way the
    // set is rebuilt from empty.
    juce::ignoreUnused (element.getBoolAttribute (basedOnDefaultsAttr, true));

    // Holds back the publishing in clear and addCtrl, so the worker keeps the previous snapshot
    // until the whole set is loaded. Nothing may return before the matching decrement, or later
    // edits would not reach the worker.
    ++publishHeld;
    clear();
    for (const auto* child : element.getChildIterator())
    {
        const int cmdId = child->getStringAttribute (cmdIdAttr).getHexValue32();
        if (cmdId <= 0)
            continue;
        const auto v = (std::uint32_t) child->getStringAttribute (ctrlAttr).getHexValue32();
        if (v == 0)
            continue;
        const int channel = (int) ((v >> 16) & 0xffu);
        if (channel < 1 || channel > 16)
            continue;
        const int controller = (int) ((v >> 8) & 0x7fu);
        // A value below 0x1000000 has no mode byte and counts as a knob: 10b00 gives channel 1,
        // controller 11, knob, while 2010b00 gives the same controller with mode 2.
        const auto mode = v >= 0x1000000u ? (std::uint8_t) (v >> 24) : QorMidiCtrl::knob;
        const QorMidiCtrl ctrl (channel, controller, mode);

        if (child->hasTagName (mappingTag.toString()))
        {
            addCtrl (cmdId, ctrl, -1);
        }
        else if (child->hasTagName (unmappingTag.toString()))
        {
            for (int i = mappings.size(); --i >= 0;)
            {
                auto* m = mappings.getUnchecked (i);
                if (m->commandId != cmdId)
                    continue;
                // Runs backwards so that a removal does not shift entries still to be tested. The
                // mode must match as well, and the new content reaches the worker through the
                // publish after the loop.
                for (int k = m->ctrls.size(); --k >= 0;)
                    if (m->ctrls.getReference (k).isSameController (ctrl.message) && m->ctrls.getReference (k).mode == mode)
                        m->ctrls.remove (k);
            }
        }
    }
    --publishHeld;
    publish();
}

std::uint32_t QorMidiCtrlMappingSet::encodeCtrl (const QorMidiCtrl& ctrl) noexcept
{
    const auto& m = ctrl.message;
    const std::uint32_t channel = m.getChannel() > 0 ? (std::uint32_t) m.getChannel() : 0u;
    const std::uint32_t controller = m.isController() ? (std::uint32_t) m.getControllerNumber() : 0u;
    return ((std::uint32_t) ctrl.mode << 24) | (channel << 16) | (controller << 8);
}

std::unique_ptr<juce::XmlElement> QorMidiCtrlMappingSet::createXml (const QorMidiCtrlMappingSet& defaults) const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute (basedOnDefaultsAttr, "1");

    const auto write = [&root] (const juce::Identifier& tag, int cmdId, const QorMidiCtrl& c)
    {
        auto* child = root->createNewChildElement (tag);
        child->setAttribute (cmdIdAttr, toHex ((std::uint32_t) cmdId));
        child->setAttribute (ctrlAttr, toHex (encodeCtrl (c)));
    };

    for (const auto* m : mappings)
        for (const auto& c : m->ctrls)
        {
            // With empty defaults this lookup finds nothing, so each controller is written as a
            // mapping and no unmapping follows.
            const auto* d = defaults.findLast (m->commandId);
            if (d == nullptr || ! d->containsCtrl (c.message))
                write (mappingTag, m->commandId, c);
        }

    for (const auto* d : defaults.mappings)
        for (const auto& c : d->ctrls)
        {
            const auto* m = findLast (d->commandId);
            if (m == nullptr || ! m->containsCtrl (c.message))
                write (unmappingTag, d->commandId, c);
        }
    return root;
}
} // namespace qor
