/*
 * Holds the steps for changing what the rhythm and audio players do, so that each caller gets the
 * same order of operations. A pattern change is planned from the player's state, then sent to the
 * play head and finally to the player. A rate change stops the player, swaps its time stretcher
 * and puts the position back. The rest start, stop, open a file or store a level, and a null
 * player makes each player operation a no-op.
 */
#include "ui/tools/QorToolHelpers.h"

#include "common/app/AppBase.h"
#include "common/core/DialogFolder.h"
#include "transport/QorTransport.h"

namespace qor
{
QorPatternChange QorToolHelpers::setPattern (QorRhythmPlayer* player, const QorRhythmPattern& pattern)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (player == nullptr)
        return {};

    const auto state = player->getState();
    auto change = QorPatternChange::plan (state, pattern);
    if (! change.applies)
        return change;

    // Without an owner there is no play head to update, but the player still receives the change
    // below.
    if ((change.tempo || change.metre) && player->getOwner() != nullptr)
    {
        // Only the parts that moved: the play head may hold values written since.
        auto head = state.pattern;
        if (change.tempo)
            head.bpm = change.pattern.bpm;
        if (change.metre)
        {
            head.numerator = change.pattern.numerator;
            head.denominator = change.pattern.denominator;
        }
        // Example: the player's state says 120 in 4/4, the play head has since moved to 130, and
        // the new pattern only changes the metre to 3/4. The head is then written as 130 in 3/4,
        // not 120.
        if (auto position = player->getOwner()->getPosition())
        {
            if (! change.tempo && position->getBpm())
                head.bpm = juce::roundToInt (*position->getBpm());
            if (! change.metre && position->getTimeSignature())
            {
                head.numerator = position->getTimeSignature()->numerator;
                head.denominator = position->getTimeSignature()->denominator;
            }
        }
        player->getOwner()->setPositionFromPattern (head);
    }

    player->applyPatternChange (change);
    return change;
}

// The caller's flag decides the direction; the player's own state is not asked.
void QorToolHelpers::toggleBackingTrackPlayback (QorAudioPlayer* player, bool playing)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (player == nullptr)
        return;
    if (playing)
        player->stop();
    else if (player->getAudioLengthInSamples() > 0)
        player->start();
}

void QorToolHelpers::setPlaybackRatePercent (QorAudioPlayer* player, int percent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (player == nullptr)
        return;

    // The previous value is kept and put back at the end, so a caller that had already made the
    // player quiet finds it still quiet afterwards.
    const bool wasQuiet = player->quiet.exchange (true);
    const auto sampleRate = player->getSourceSampleRate();
    const double seconds = sampleRate > 0.0 ? (double) player->getNextReadPosition() / sampleRate : 0.0;
    const bool wasStarted = player->isStarted();
    // The player is stopped before its stretcher is deleted and restarted only once the new one is
    // in place.
    if (wasStarted)
        player->stop();
    player->deleteTimeStretcher();

    auto rate = percent / 100.0;
    // 50 gives 0.5 and 300 is still accepted as 3.0, while -20 and 350 become 1.0; 0 passes this
    // test and is caught by the next one.
    if (rate < 0.0 || rate > 3.0)
        rate = 1.0;
    if (rate <= 0.0)
        rate = 1.0; // a stretcher at rate 0 would never advance
    player->playbackRate = rate;
    // Normal speed runs with no stretcher at all, the old one having been deleted above.
    if (rate != 1.0)
        player->createTimeStretcher (rate);

    if (wasStarted)
        player->start();
    // The position is set after the restart, as the last step before quiet is lifted. With an
    // unknown sample rate it is left alone.
    if (sampleRate > 0.0)
        player->setNextReadPosition ((juce::int64) (seconds * sampleRate));
    player->quiet = wasQuiet;
}

void QorToolHelpers::chooseAudioFile (QorAudioPlayer* player)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (player == nullptr)
        return;
    const auto documents = cmn::DialogFolder::getDefault();
    auto* app = cmn::AppBase::getInstance();
    const auto folder = app != nullptr ? app->getRecentDirectory (audioFolderKey, documents) : documents;
    player->browseForOpenAudioFile (folder);
}

void QorToolHelpers::storeBackingTrackLevel (double dB)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* app = cmn::AppBase::getInstance();
    if (auto* settings = app != nullptr ? app->getSettings() : nullptr)
        settings->setValue (backingTrackLevelKey, dB);
}
} // namespace qor
