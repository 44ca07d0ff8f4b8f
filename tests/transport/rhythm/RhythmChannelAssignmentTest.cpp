/*
 * Checks how rhythm tracks are matched to MIDI channels, and how channels are given up again. Each
 * test fills a MidiChannelRouter, lets a rhythm_channels function work on it with a recording
 * synthesizer, then compares three things: the numbers written into the tracks, the ids left in
 * the router and the calls the synthesizer received. Channels count as the same only when they are
 * the same object.
 */
#include "transport/rhythm/RhythmChannelAssignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qor::test
{
namespace
{
class SilentChannel : public MidiChannel
{
public:
    SilentChannel() : MidiChannel ({}, 1.0, 1, {}) {}

protected:
    void handleMidiEvent (const juce::MidiMessage&) noexcept override {}
};

// Renders nothing; keeps the channels it made and says what it was asked.
class RecordingSynthesizer : public MidiSynthesizer
{
public:
    void attach() override { calls.push_back ("attach"); }
    void detach() override { calls.push_back ("detach"); }
    bool isReady() override { return true; }
    std::shared_ptr<MidiChannel> createChannel (std::shared_ptr<MidiTrack> track) override
    {
        // Logs the number the track has at this moment, so "create 2" also proves that the number
        // was assigned before the synthesizer was asked.
        calls.push_back ("create " + std::to_string (track->channelNumber));
        auto channel = std::make_shared<SilentChannel>();
        rendered.push_back (channel);
        return channel;
    }
    void removeChannel (std::shared_ptr<MidiChannel> channel) override
    {
        const auto it = std::find (rendered.begin(), rendered.end(), channel);
        // A channel that is not in rendered is logged as such instead of being passed over, so
        // tests can tell the two removals apart.
        calls.push_back (it != rendered.end() ? "remove" : "remove unknown");
        if (it != rendered.end())
            rendered.erase (it);
    }
    bool hasChannel (std::shared_ptr<MidiChannel> channel) override
    {
        return std::find (rendered.begin(), rendered.end(), channel) != rendered.end();
    }

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<MidiChannel>> rendered;
};

std::shared_ptr<MidiTrack> trackOn (int channel)
{
    auto track = std::make_shared<MidiTrack>();
    track->channelNumber = channel;
    return track;
}

std::vector<int> idsOf (const MidiChannelRouter& router)
{
    std::vector<int> ids;
    router.getChannelIds (ids);
    return ids;
}
} // namespace

TEST (RhythmChannelAssignment, NewTrackTakesTheLowestFreeChannelAndGetsOneChannelObject)
{
    MidiChannelRouter router;
    RecordingSynthesizer synth;
    router.setChannel (1, synth.createChannel (trackOn (1)));
    router.setChannel (3, synth.createChannel (trackOn (3)));
    synth.calls.clear();

    // The router holds 1 and 3. The first track has no valid number and takes 2, the second keeps
    // 3, and the third, with -5, finds 1 to 3 taken and gets 4.
    const std::vector<std::shared_ptr<MidiTrack>> tracks { trackOn (0), trackOn (3), trackOn (-5) };
    rhythm_channels::createTrackChannels (router, synth, tracks);

    EXPECT_EQ (tracks[0]->channelNumber, 2);
    EXPECT_EQ (tracks[1]->channelNumber, 3);
    EXPECT_EQ (tracks[2]->channelNumber, 4);
    EXPECT_EQ (synth.calls, (std::vector<std::string> { "create 2", "create 4" })) << "channel 3 was held: reused";
    EXPECT_EQ (idsOf (router), (std::vector<int> { 1, 2, 3, 4 }));
}

TEST (RhythmChannelAssignment, TrackFindingEveryChannelTakenIsNotPlayed)
{
    MidiChannelRouter router;
    RecordingSynthesizer synth;
    for (int n = rhythm_channels::lowestChannel; n <= rhythm_channels::highestChannel; ++n)
        router.setChannel (n, std::make_shared<SilentChannel>());

    const std::vector<std::shared_ptr<MidiTrack>> tracks { trackOn (0) };
    rhythm_channels::createTrackChannels (router, synth, tracks);
    // With no number free the track is marked -1, and the synthesizer is not asked for a channel.
    EXPECT_EQ (tracks[0]->channelNumber, -1);
    EXPECT_TRUE (synth.calls.empty());
}

TEST (RhythmChannelAssignment, ChannelsNoTrackUsesOrTheSynthesizerDroppedGo)
{
    MidiChannelRouter router;
    RecordingSynthesizer synth;
    for (int n : { 1, 2, 5 })
        router.setChannel (n, synth.createChannel (trackOn (n)));
    synth.rendered.erase (synth.rendered.begin() + 1); // the synthesizer no longer renders channel 2
    synth.calls.clear();

    // Channel 1 has a track and is rendered, so it stays. Channel 2 has a track but is no longer
    // rendered, which gives "remove unknown"; channel 5 is rendered but has no track, which gives
    // "remove".
    rhythm_channels::removeUnusedChannels (router, synth, { trackOn (1), trackOn (2) });
    EXPECT_EQ (idsOf (router), (std::vector<int> { 1 }));
    EXPECT_EQ (synth.calls, (std::vector<std::string> { "remove unknown", "remove" }));

    rhythm_channels::removeAllChannels (router, synth);
    EXPECT_TRUE (idsOf (router).empty());
    EXPECT_TRUE (synth.rendered.empty());
}
} // namespace qor::test
