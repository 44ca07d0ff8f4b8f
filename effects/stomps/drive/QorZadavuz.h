#pragma once

#include "effects/amps/IirFilterItem.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/drive/QorDriveBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qor
{
/**
    "Zadavuz": a fixed four-stage voicing equaliser (a 480 Hz high-pass, a 160 Hz cut, a 1.1 kHz
    lift and a 12 kHz low-pass) followed by a smoothed output level, its only control (+6 dB at
    full). Every prepare redesigns the stages, clears them and fades the level in from silence
    over 50 ms; a Level change ramps over the same length.

    Replaces the drive engine of its base entirely. Level is a relaxed word that process hands
    to its smoother at the start of each block, so the audio thread takes no model lock.
*/
class QorZadavuz final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0D00;
    enum Param { Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorZadavuz (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void setSampleRate (float sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]
    /** Its own engine runs at the chain's rate without oversampling. */
    int getLatencySamples() const noexcept override { return 0; }
    void applyDrive (float) noexcept override {}

    float getLevelTarget() const noexcept { return levelTarget.load(); }   // [any]
    /** The four stages in processing order (their designs, for inspection). */
    const IirFilterItem& getStage (int index) const noexcept { return *stages[(size_t) index]; }

private:
    IirFilterItem lowCut { 1, 480.0f, 0.7f, 0.0f };
    IirFilterItem lowPeak { 6, 160.0f, 1.0f, -6.0f };
    IirFilterItem midPeak { 6, 1100.0f, 0.7f, 3.0f };
    IirFilterItem highCut { 2, 12000.0f, 0.7f, 0.0f };
    std::array<IirFilterItem*, 4> stages { &lowCut, &lowPeak, &midPeak, &highCut };
    kit::RelaxedFloat levelTarget { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level;
    bool prepared = false;
};
} // namespace qor
