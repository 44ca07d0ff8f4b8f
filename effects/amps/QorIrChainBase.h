#pragma once

#include "common/core/Ramp.h"
#include "effects/model/DspConvolver.h"
#include "effects/model/DspEq.h"
#include "effects/model/QorEffectDspChain.h"

#include <atomic>

namespace qor
{
/**
    What the impulse-response effects share: a wet path (a convolution, then optional low-cut and
    hi-cut filters, then Level as the chain's output gain) blended with the untreated input by Mix.

    At Mix 0, once its ramp has ended, the wet path is skipped and costs nothing. So that it does
    not replay stale audio when Mix comes back, it first runs on silence until its memory (the
    impulse and the filters' tails) has emptied, and only then stops.
*/
class QorIrChainBase : public QorEffectDspChain
{
public:
    /** Second-order high-pass at 250 × cut Hz, Q 0.7, built once the first time it is prepared. */
    class Dsp_Low_Cut final : public DspEq
    {
    public:
        Dsp_Low_Cut (QorEffectDspChain* owner, float cut) noexcept : DspEq (owner), cut (cut) {}
        void prepare (int blockSize, double sampleRate) override;
        const float cut;

    private:
        bool bandAdded = false;
    };

    /** Second-order low-pass at 500 + 19500 × cut Hz, Q 0.7. */
    class Dsp_Hi_Cut final : public DspEq
    {
    public:
        Dsp_Hi_Cut (QorEffectDspChain* owner, float cut) noexcept : DspEq (owner), cut (cut) {}
        void prepare (int blockSize, double sampleRate) override;
        const float cut;

    private:
        bool bandAdded = false;
    };

    static constexpr float cutQ = 0.7f;
    static float lowCutHz (float cut) noexcept { return 250.0f * cut; }
    static float hiCutHz (float cut) noexcept { return 500.0f + 19500.0f * cut; }

    /** The chain's prepare and the mix ramps, then the wet path is rebuilt at once. */
    void prepare (int blockSize, double sampleRate) override;

    /** [audio] out = dry × in + wet × (wet path of in). in and out may be the same buffer. */
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;

    /** Shares of the dry input and the wet path that Mix asks for. [any] */
    float getDryTarget() const noexcept { return dryGain.getRequestedTarget(); }
    float getWetTarget() const noexcept { return wetGain.getRequestedTarget(); }

    /** Where the built-in impulse the wet path was last built from has its largest sample, at the
        processing rate: a cabinet's impulse starts as far in as its microphone stands from the
        speaker, and its peak is what a dry path beside it must wait for; 0 for a path built from
        another impulse. As it stood when the chain last asked (a later selection may move it by
        a few samples). [any] */
    int getLatencySamples() const noexcept override { return impulseDelay.load(); }

protected:
    explicit QorIrChainBase (double sampleRate);

    /** Builds the wet path for the current settings and hands it to the chain (with a crossfade
        or at once); does nothing before the first prepare. */
    virtual void rebuildDspChain (bool crossfade) = 0;

    /** The chain's prepare, then the mix ramps (50 ms) jump to their targets. */
    void prepareMix (int blockSize, double sampleRate);

    bool applyCut (int index, float value);    // keeps the position 0..1; true when it moved
    void applyMix (int index, float value);    // keeps the position; dry 1 - n, wet n
    void applyLevel (int index, float value);  // keeps the linear gain; the chain's output gain

    /** A convolution block for a built-in impulse resource, with impulseGain; its head's gain
        becomes the block's output gain. nullptr when the resource cannot be loaded or decoded. */
    std::shared_ptr<DspConvolver> makeBuiltInConvolver (int resourceId, float impulseGain);

    /** The cut filters that are switched on for these positions. */
    DspList makeCutFilters (float lowCut, float hiCut);

    /** A selector value rounded to the nearest integer, ties to even (0 for NaN). */
    static int roundSelector (float value) noexcept;

    /** Parameters of a built-in cabinet: numSelectors selectors, then low cut, hi cut, mix and
        level. Stores the value; returns true when the wet path must be rebuilt. */
    bool applyCabinetParameter (int index, float value, int numSelectors);

    /** Hands the chain a new wet path: the convolution block (if any), then the cuts that are on. */
    void submitWetPath (std::shared_ptr<DspConvolver> convolver, float lowCut, float hiCut, bool crossfade);

    /** [audio] The wet path from in to out (distinct buffers). By default the chain's list and
        output gain. */
    virtual void runWet (void* context, const float* in, float* out, int numSamples) noexcept;

    /** Whether rebuildDspChain makes every part of the wet path anew (fresh, empty memories).
        An effect that keeps a part across rebuilds says no, and Mix coming back from 0 then
        does not wait for a rebuild. */
    virtual bool rebuildsWetPathFresh() const noexcept { return true; }

    /** Longest impulse (in samples at the processing rate) the wet path may still remember;
        set when an impulse is installed. [any] */
    void noteWetMemory (int impulseSamples) noexcept;

private:
    /** [audio] The dry and wet blend of one finite block. */
    void mixInto (void* context, const float* x, float* y, int numSamples) noexcept;

    cmn::AtomicTargetRamp dryGain, wetGain;
    juce::AudioBuffer<float> silence, scratch, dryCopy;
    std::atomic<int> wetMemory { 0 };
    std::atomic<int> impulseDelay { 0 };
    int flushLeft = 0;
    bool skipping = false;

    // Mix coming back from 0 after the wet path has rested: a fresh wet path is built and Mix
    // holds at 0 until the chain has switched to it, so that nothing heard before plays again.
    std::atomic<bool> wetResting { false };        // [audio] writes, [chain-update] reads
    std::atomic<bool> freshWetPending { false };   // [chain-update] sets, [audio] clears
    int freshPhase = 0;                            // [audio] 0: switch not seen yet, 1: switching
    int freshWaited = 0;                           // [audio] samples held so far
};
} // namespace qor
