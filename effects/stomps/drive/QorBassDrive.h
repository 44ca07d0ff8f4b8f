#pragma once

#include "common/core/Ramp.h"
#include "common/dsp/CascadeFilter.h"
#include "common/dsp/WaveShaper.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/stomps/dynamics/NoiseReducerCore.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qor
{
/**
    A bass distortion in two stages. Mono.

    The first stage cleans and drives: a noise reducer keyed by the input itself, a high-passed
    boost leg, two wave-shaper curves around a low-pass, a 1500 Hz high-pass and a dry/driven
    mix. Drive 0 or Mix 0 skips it once settled.

    The second stage is a four-band saturator in extended precision: each band saturates with a
    sine law and goes through a fixed band filter (zeros at DC and Nyquist, one resonant peak);
    the high and upper-mid bands are limited, the sum is soft-limited with a sine, dithered by
    about one single-precision unit from the instance's own generator and scaled by the level.

    Threads: setParameter (chain-update) writes ramp targets, the boost high-pass frequency and
    the reducer's two words, each an atomic; process (audio) takes them over at block start.
    prepare (never concurrent with process) builds the filters and shapers and sizes the work
    buffers; a block longer than the prepared size runs in prepared-size pieces.
*/
class QorBassDrive final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0900;
    enum Param { Sensitivity, Curve, Drive, Mix, HighBand, LowBand, MidBand, UpperBand, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 968;
    static constexpr int imageResource = 1487;  // the noise reducer's image

    /** One fixed band filter: y = u + u6 + b (u1 + u5) - (u2 + u4) + c3 u3 + a1 y1 + a2 y2 + a3 y3 + a4 y4. */
    struct BandFilter
    {
        double b, c3, a1, a2, a3, a4;
    };
    /** High, upper-mid, mid and low band. */
    static const std::array<BandFilter, 4> bandFilters;

    explicit QorBassDrive (double sampleRate);
    ~QorBassDrive() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    float getFloorGain() const noexcept { return reducer.getFloorGain(); }        // [any]
    float getOpenScale() const noexcept { return reducer.getOpenScale(); }        // [any]
    /** The boost high-pass frequency last asked for.  // [any] */
    float getBoostFrequencyHz() const noexcept { return boostFrequencyHz.load (std::memory_order_relaxed); }
    /** The frequency the boost high-pass runs at (read while process is not running). */
    float getAppliedBoostFrequencyHz() const noexcept { return boostHighPass.getFrequency(); }
    /** The requested output gain (linear).  // [any] */
    float getLevelTarget() const noexcept { return level.getRequestedTarget(); }
    /** Requested band drives K, J, I, H (high, upper-mid, mid, low).  // [any] */
    std::array<float, 4> getBandDriveTargets() const noexcept;

private:
    void applyDrive() noexcept;
    void updateReducer() noexcept;
    void updateBandDrives() noexcept;
    void processChunk (const float* in, float* out, int n) noexcept;
    void runFirstStage (const float* in, float* out, int n) noexcept;
    void runSaturator (const float* in, float* out, int n) noexcept;

    const int shaperOversampling = 0;
    std::vector<float> dry;      // [audio] once prepared
    std::vector<float> boostLeg; // [audio] once prepared
    int workCapacity = 0;
    float glideCoefficient = 0.0f;  // the reducer's floor glide at the prepared rate

    cmn::AtomicTargetRamp driveNow;
    cmn::CascadeFilter inputHighPass, boostHighPass, toneHighPass, shaperLowPass;
    std::unique_ptr<cmn::WaveShaper> shaperA, shaperB;
    juce::SmoothedValue<float> shaperDrive { 1.0f / 127.0f };
    std::atomic<float> boostFrequencyHz { 630.0f };  // [chain-update] writes, [audio] applies
    bool prepared = false;

    NoiseReducerCore reducer;

    std::uint32_t random = 17;
    struct BandState
    {
        std::array<double, 6> u {};  // last six band inputs, newest first
        std::array<double, 4> y {};  // last four band outputs, newest first
    };
    std::array<BandState, 4> bands {};

    cmn::AtomicTargetRamp mix, highDrive, upperDrive, midDrive, lowDrive, level;
};
} // namespace qor
