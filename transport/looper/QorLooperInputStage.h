#pragma once

#include "common/level/LevelWatcher.h"
#include "transport/looper/QorLooperStereoGain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qor
{
/**
    The looper's input stage: the level and pan the looper page sets, applied to every processed
    block the device hands the looper, and the "Rec. Level" meter that shows the result.

    Threads: the level, pan and gain updates are [message]; prepare runs while no block does;
    process is [audio] and allocates nothing.
*/
class QorLooperInputStage
{
public:
    QorLooperInputStage();

    /** Ramps of floor(0.05 x rate) steps at their targets, and the meter's figures. */
    void prepare (double sampleRate, int blockSize) noexcept;

    /** Input level in dB (clamped to -100..12) and balance (-1..1); then updateInputGains. */
    void setLevelDb (double dB) noexcept;
    void setPan (double newPan) noexcept;
    double getLevelDb() const noexcept { return levelDb; }
    double getPan() const noexcept { return pan; }

    /** Recomputes the two gains from level and pan: ramped when smoothly (the looper passes
        whether it is started), else at once. [message] */
    void updateInputGains (bool smoothly) noexcept;
    float getTargetLeft() const noexcept { return gains.getTargetLeft(); }
    float getTargetRight() const noexcept { return gains.getTargetRight(); }

    /** Scales channel 0 of the block by the left gain and channel 1 (when present) by the right
        one, in place, and feeds the block to the meter. [audio] */
    void process (juce::AudioBuffer<float>& block) noexcept;

    const std::shared_ptr<cmn::LevelWatcher>& getLevelWatcher() const noexcept { return levelWatcher; }

private:
    const std::shared_ptr<cmn::LevelWatcher> levelWatcher;
    double levelDb = 0.0, pan = 0.0; // [message]
    QorLooperStereoGain gains;
};
} // namespace qor
