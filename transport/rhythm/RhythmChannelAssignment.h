#pragma once

#include "transport/rhythm/MidiChannelRouter.h"
#include "transport/rhythm/MidiSynthesizer.h"

#include <memory>
#include <vector>

namespace qor
{
/**
    How a start matches the router's channels to the player's tracks (message thread, under the
    player's lock).
*/
namespace rhythm_channels
{
inline constexpr int lowestChannel = 1;
inline constexpr int highestChannel = 127;

/** Takes every channel out of the router (ascending), removing each from the synthesizer. */
void removeAllChannels (MidiChannelRouter& router, MidiSynthesizer& synthesizer);

/** Removes from the router and the synthesizer each channel that no track uses any more or that
    the synthesizer no longer renders, in ascending channel order. */
void removeUnusedChannels (MidiChannelRouter& router, MidiSynthesizer& synthesizer,
                           const std::vector<std::shared_ptr<MidiTrack>>& tracks);

/** Gives each track without a channel (number below 1) the lowest number from 1 to 127 the
    router does not hold (-1 when all are held: such a track is not played), and asks the
    synthesizer for a channel for each track whose number the router did not hold. */
void createTrackChannels (MidiChannelRouter& router, MidiSynthesizer& synthesizer,
                          const std::vector<std::shared_ptr<MidiTrack>>& tracks);
} // namespace rhythm_channels
} // namespace qor
