#pragma once

#include "transport/rhythm/MidiChannel.h"
#include "transport/rhythm/MidiReceiver.h"

#include <map>
#include <memory>
#include <vector>

namespace qor
{
/**
    The sequencer's receiver in front of the rhythm channels: looks the channel up by its number
    and calls the channel's operation of the same name. A number without a channel swallows the
    message. Channels are set and removed by the player while the sequencer is set up; the calls
    arrive on the sequencer's updater thread under the sequencer's lock.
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
    MidiChannel* find (int number) const noexcept;

    std::map<int, std::shared_ptr<MidiChannel>> channelsByNumber;
};
} // namespace qor
