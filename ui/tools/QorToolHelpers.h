#pragma once

#include "transport/QorPatternChange.h"

#include <juce_core/juce_core.h>

namespace qor
{
class QorAudioPlayer;
class QorRhythmPlayer;

/** The operations on the players that the tools panel, the tool pages and the transport share.
    Message thread. */
class QorToolHelpers
{
public:
    static constexpr const char* backingTrackLevelKey = "qor.btrack.level";
    static constexpr const char* audioFolderKey = "qor.audio";

    /** Applies a rhythm pattern to the player (nothing without one): plans the change from the
        player's state (clamped pattern, what moved) and, when it differs from the player's
        pattern, writes a new tempo or metre into the transport's play head and has the player
        carry out the rest (applyPatternChange). Returns the decisions. */
    static QorPatternChange setPattern (QorRhythmPlayer* player, const QorRhythmPattern& pattern);

    /** Stops a playing player; starts a stopped one only when it holds audio. */
    static void toggleBackingTrackPlayback (QorAudioPlayer* player, bool playing);
    /** Changes the playback rate (percent of normal speed; below 0 or above 300 counts as 100)
        without the transport or the pages seeing a stop or a start, keeping the playing
        position in seconds. */
    static void setPlaybackRatePercent (QorAudioPlayer* player, int percent);
    /** Opens the player's file chooser in the recent audio folder (the documents folder when
        none is known). */
    static void chooseAudioFile (QorAudioPlayer* player);
    /** Stores the backing-track level in the application settings. */
    static void storeBackingTrackLevel (double dB);
};
} // namespace qor
