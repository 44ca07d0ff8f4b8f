#pragma once

#include "common/dsp/CascadeFilter.h"
#include "common/dsp/FilterBase.h"
#include "common/dsp/WaveShaper.h"

#include <array>

namespace cmn
{
/** The overdrive core: input gain, tone filters before or after a 2x oversampled wave shaper (its
    folding curves anti-aliased through their antiderivatives), an optional sub-octave voice,
    stereo cross-mixing, output level and balance, and a DC-blocking output high-pass. A new core
    plays program 2.

    Parameters (0..127 unless noted): 0 reset gate (writing 0 clears every filter), 1 balance,
    2 cross, 3 drive, 4 level, 5 curve, 6 invert, 7 low-pass Hz, 8 high-pass Hz, 9 stereo,
    10 filters first, 12 sub-octave mix.
*/
class FilterOverdrive : public FilterBase
{
public:
    enum Param
    {
        resetGateParam = 0,
        balanceParam = 1,
        crossParam = 2,
        driveParam = 3,
        levelParam = 4,
        curveParam = 5,
        invertParam = 6,
        lowPassParam = 7,
        highPassParam = 8,
        stereoParam = 9,
        filtersFirstParam = 10,
        octaveParam = 12
    };

    static constexpr int numPrograms = 6;

    /** Builds the filters and shapers at this rate (they keep it for life) and sizes every work
        buffer for blocks up to blockSize. Allocates: not [audio]. */
    FilterOverdrive (int blockSize, float sampleRate);
    ~FilterOverdrive() override = default;

    void setSampleRate (float sampleRate) override;
    void setBlockSize (int numSamples) override;
    void reset() override;
    using FilterBase::process;
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) override;
    void setParameter (int index, int value) override;
    int getParameter (int index) const override;
    void setProgram (int index) override;
    /** The shaper's oversampling round trip. */
    int getLatencySamples() const noexcept override { return shaperL.getLatency(); }

    float getBalance() const noexcept { return balance; }
    const CascadeFilter& getLowPass() const noexcept { return lowPassL; }
    const CascadeFilter& getHighPass() const noexcept { return highPassL; }
    const CascadeFilter& getOctaveLowPass() const noexcept { return octaveLowPassL; }
    const CascadeFilter& getDcBlock() const noexcept { return dcBlockL; }

private:
    void reserveBuffers (int numSamples);
    void runToneFilters (float* outL, float* outR, int numSamples, bool stereoPath) noexcept;
    void runSubOctave (const float* outL, const float* outR, int numSamples) noexcept;
    std::array<CascadeFilter*, 8> allFilters() noexcept;

    int curve = 0;
    int drive = 90;
    int level = 64;
    int crossRaw = 40;
    int invert = 0;
    int lowPassHz = 127;
    int highPassHz = 0;
    int filtersFirst = 0;
    int octaveRaw = 0;
    int resetGate = 50;
    int balanceRaw = 0;
    int stereo = 0;
    float balance = 0.5f / 127.0f;
    float cross = 40.0f / 127.0f;
    float previousL = -1.0f, signL = 1.0f, previousR = -1.0f, signR = 1.0f;
    float octave = 0.0f;
    juce::AudioBuffer<float> workL { 1, 0 }, workR { 1, 0 };
    CascadeFilter lowPassL, lowPassR, highPassL, highPassR;
    CascadeFilter octaveLowPassL, octaveLowPassR, dcBlockL, dcBlockR;
    WaveShaper shaperL, shaperR;
    juce::SmoothedValue<float> driveRampL, driveRampR;
};
} // namespace cmn
