#pragma once

#include "common/dsp/CascadeFilter.h"
#include "common/dsp/FilterBase.h"
#include "common/dsp/WaveShaper.h"

#include <array>

namespace cmn
{
/** The distortion-pedal core: one object that plays any of eight pedal circuits (models 0..7), each
    a fixed arrangement of cascade filters and 2x oversampled wave shapers with its own constants.

    Parameters: 0 level, 1 treble, 2 middle, 3 bass (tone values may be negative), 4 drive, 5 model.
    A new core plays program 1. A model change rebuilds and clears every stage at once; tone and
    drive changes move stage frequencies, crossfading large jumps in the block-processed stages over
    5 ms whatever the block size. The gains the circuits mix with (the three tone amounts, the
    level and the drive's gain) glide per sample towards their values (-60 dB in 40 ms), so that a
    knob turned while playing does not step the output; reset starts them at their values.
*/
class FilterStomp : public FilterBase
{
public:
    enum Param
    {
        levelParam = 0,
        trebleParam = 1,
        middleParam = 2,
        bassParam = 3,
        driveParam = 4,
        modelParam = 5
    };

    static constexpr int numModels = 8;
    static constexpr int numPrograms = 8;
    static constexpr int numStages = 7;

    /** Builds the filters and shapers at this rate (they keep it for life) and sizes every work
        buffer for blocks up to blockSize. Allocates: not [audio]. */
    FilterStomp (int blockSize, float sampleRate);
    ~FilterStomp() override = default;

    void setSampleRate (float sampleRate) override;
    void setBlockSize (int numSamples) override;
    void reset() override;
    using FilterBase::process;
    /** The inputs are only read; inR and outR may be null. Without inR, outR gets the left result. [audio] */
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) override;
    void setParameter (int index, int value) override;
    int getParameter (int index) const override;
    void setProgram (int index) override;
    /** Every circuit runs its two shapers in series: both round trips. */
    int getLatencySamples() const noexcept override { return shaper1L.getLatency() + shaper2L.getLatency(); }

    float getTreble() const noexcept { return treble; }
    float getMiddle() const noexcept { return middle; }
    float getBass() const noexcept { return bass; }
    float getLevel() const noexcept { return level; }
    float getDriveGain() const noexcept { return driveGain; }
    float getSideGainA() const noexcept { return sideGainA; }
    float getSideGainB() const noexcept { return sideGainB; }
    const CascadeFilter& getStage (int index, bool right = false) const noexcept
    {
        return (right ? stagesR : stagesL)[(size_t) index];
    }

private:
    using Stages = std::array<CascadeFilter, numStages>;

    /** The filters, shapers and ramp one channel's chain runs through. */
    struct Chain
    {
        Stages& stages;
        CascadeFilter& smooth;
        WaveShaper& first;
        WaveShaper& second;
        juce::SmoothedValue<float>& ramp;
    };

    void reserveBuffers (int numSamples);
    void setUpModel() noexcept;
    void updateTone() noexcept;
    void moveStage (int index, float hz) noexcept;
    void runChain (Chain chain, float* x, int numSamples) noexcept;
    /** Fills the gain runs for the next numSamples samples, one glide step a sample. [audio] */
    void glideGains (int numSamples) noexcept;

    /** The gliding gains, in the order of their runs. */
    enum GlidingGain { bassGain, middleGain, trebleGain, levelGain, driveGainRun, numGlidingGains };

    int levelRaw = 50;
    int driveRaw = 0;
    int trebleRaw = 0, middleRaw = 0, bassRaw = 0;
    int model = 0;
    float driveGain = 0.0f;
    float sideGainA = 0.0f, sideGainB = 0.0f;
    float bass = 0.0f, middle = 0.0f, treble = 0.0f;
    float level = 50.0f / 127.0f;
    float bassScale = 0.0f, middleScale = 0.0f, trebleScale = 0.0f;
    float bandMixA = 0.0f, bandMixB = 0.0f, sideDrive = 0.0f;
    Stages stagesL, stagesR;
    CascadeFilter smoothR, smoothL;
    WaveShaper shaper1R, shaper1L, shaper2R, shaper2L;
    juce::SmoothedValue<float> driveRampL, driveRampR;
    // Constant drives of the shapers that do not follow the drive parameter.
    juce::SmoothedValue<float> fixedDrive1 { 1.0f / 127.0f }, fixedDrive20 { 20.0f / 127.0f },
        fixedDrive25 { 25.0f / 127.0f };
    juce::AudioBuffer<float> workL { 1, 0 }, workR { 1, 0 };
    std::array<float, numGlidingGains> gainsNow {};        // [audio]
    float gainGlide = 0.0f;                                // per-sample glide coefficient
    juce::AudioBuffer<float> gainRuns { numGlidingGains, 0 };  // each gain's value per sample of the block
};
} // namespace cmn
