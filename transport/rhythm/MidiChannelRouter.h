#pragma once

#include "transport/rhythm/MidiChannel.h"
#include "transport/rhythm/MidiReceiver.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qor
{
/**
    The sequencer's receiver in front of the rhythm channels: looks the channel up by its number
    and calls the channel's operation of the same name. A number without a channel swallows the
    message. The calls arrive on the sequencer's updater thread while the player sets and removes
    channels on the message thread (a pass may still be playing or silencing): the channel map is
    handed over whole. A change makes a new map and publishes it; a call walks the map it took,
    which no one changes, and the channels it holds stay alive until the call ends. [any]
*/
class MidiChannelRouter : public MidiReceiver
{
public:
    void allNotesOff() override;
    void noteOn (int channel, int note, int velocity, int extra, bool flag) override;
    void noteOff (int channel, int note, int velocity, int extra, bool flag) override;
    void programChange (int channel, int program) override;
    void controlChange (int channel, int number, int value) override;
    void pitchWheel (int channel, int value, int extra, bool flag) override;
    void setChannelProperty (int channel, const juce::String& name, const juce::String& value) override;
    void resetPitchWheels() override;

    /** Appends the held numbers, ascending. */
    void getChannelIds (std::vector<int>& ids) const;
    /** Stores the channel under the number, replacing an older entry. */
    void setChannel (int number, std::shared_ptr<MidiChannel> channel);
    void removeChannel (int number);
    std::shared_ptr<MidiChannel> getChannel (int number) const;

private:
    using ChannelMap = std::map<int, std::shared_ptr<MidiChannel>>;

    /** The map as last published (never null, never changed once published). */
    std::shared_ptr<const ChannelMap> current() const;
    void publish (std::shared_ptr<const ChannelMap> map);
    std::shared_ptr<MidiChannel> find (int number) const;

    /** Guards only the exchange of the pointer below, never a walk of a map. */
    mutable std::mutex mapLock;
    /** Makes changes one at a time (taken before mapLock). */
    std::mutex changeLock;
    std::shared_ptr<const ChannelMap> channelsByNumber = std::make_shared<const ChannelMap>();
};
} // namespace qor
