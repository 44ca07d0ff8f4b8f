#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>

namespace cmn
{
/** A mono IIR filter of one of nine response types, built from n+1 identical first- or second-order
    sections. Q and gain are spread over the sections so that the chain keeps the requested values.

    A large frequency jump (ratio above 3) or a move into or out of the band just below Nyquist keeps
    the previous coefficients and states and crossfades from the old response to the new one over the
    next processed block, or, once setCrossfadeLength has fixed a length, over that many samples
    however the stream is cut into blocks.

    Sections run in single precision unless setDoublePrecision asks for double: a corner far below
    the audio band (a sub-hertz high-pass) puts the poles so close to z = 1 that single-precision
    coefficients cannot place them, and the recursion then never settles.

    Not thread safe: the owner serialises setters and processing.
*/
class CascadeFilter
{
public:
    enum Type
    {
        onePoleLowPass = 0,
        onePoleHighPass = 1,
        lowPass = 2,
        highPass = 3,
        bandPass = 4,
        notch = 5,
        peak = 6,
        lowShelf = 7,
        highShelf = 8
    };

    static constexpr int maxSections = 6;

    /** Sets everything up and applies the frequency as setFrequency does; a crossfade asked for
        here (frequency below 1/30 Hz or just below Nyquist) fades the first block in from silence. */
    void init (int type, int order, float sampleRate, float frequencyHz, float q);

    /** Sizes the crossfade scratch so that blocks up to this length never allocate. Not [audio]. */
    void reserve (int maxBlockSize);

    /** Crossfades over this many samples from now on (0, the default: over the next block). A fade of
        a fixed length gives the same output at every block size. [audio] */
    void setCrossfadeLength (int numSamples) noexcept { crossfadeLength = std::max (0, numSamples); }

    void setFrequency (float hz) noexcept;
    void setType (int type) noexcept;
    void setQ (float q) noexcept { quality = q; }
    void setOrder (int order) noexcept;
    void setGain (float linearGain) noexcept;
    /** Designs the coefficients and keeps the section states in double precision from now on
        (states are cleared). The single-precision coefficients are still reported. */
    void setDoublePrecision (bool on) noexcept;
    bool isDoublePrecision() const noexcept { return precise; }
    void clear() noexcept;
    void updateCoefficients() noexcept;

    /** Filters the block in place; performs and ends a pending crossfade. [audio] */
    void processBlock (float* data, int numSamples) noexcept;

    /** Filters one sample through all sections with the current coefficients. A pending crossfade
        is dropped here: sample-by-sample owners want the new response in force at once. [audio] */
    float processSample (float x) noexcept;

    int getType() const noexcept { return type; }
    int getOrder() const noexcept { return order; }
    int getPoles() const noexcept { return poles; }
    float getFrequency() const noexcept { return frequency; }
    float getQ() const noexcept { return quality; }
    float getGain() const noexcept { return gain; }
    float getSampleRate() const noexcept { return sampleRate; }
    bool isAboveLimit() const noexcept { return aboveLimit; }
    bool isCrossfadePending() const noexcept { return crossfadePending; }

    /** b0, b1, b2, A1, A2 where y = b0 x + b1 x1 + b2 x2 + A1 y1 + A2 y2. */
    using Coefficients = std::array<float, 5>;
    const Coefficients& getCoefficients() const noexcept { return coefficients; }
    const Coefficients& getOldCoefficients() const noexcept { return oldCoefficients; }

private:
    template <typename T>
    struct SectionState
    {
        T x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    template <typename T>
    using Bank = std::array<SectionState<T>, maxSections>;
    using PreciseCoefficients = std::array<double, 5>;

    template <typename T>
    std::array<T, 5> design() const noexcept;
    template <typename T>
    static void runSections (float* data, int numSamples, const std::array<T, 5>& c, Bank<T>& bank, int numSections,
                             int poles) noexcept;
    template <typename T>
    float runSample (float x, const std::array<T, 5>& c, Bank<T>& bank) noexcept;
    void zeroStates() noexcept;
    int numSections() const noexcept { return order + 1; }
    float nearNyquistLimit() const noexcept;

    float sampleRate = 44100.0f;
    int sampleRateInt = 44100;
    Bank<float> current {}, old {};
    Bank<double> preciseCurrent {}, preciseOld {};
    bool precise = false;
    int type = 0;
    int order = 0;
    int poles = 1;
    bool aboveLimit = false;
    bool previousAboveLimit = false;
    bool crossfadePending = false;
    int crossfadeLength = 0;    // 0: the fade spans the next block
    int crossfadeDone = 0;      // samples of a fixed-length fade already played
    bool fresh = false;
    float frequency = 1000.0f;
    float quality = 1.0f;
    float gain = 1.0f;
    Coefficients coefficients {};
    Coefficients oldCoefficients {};
    PreciseCoefficients preciseCoefficients {};
    PreciseCoefficients oldPreciseCoefficients {};
    juce::AudioBuffer<float> scratch { 1, 0 };
};
} // namespace cmn
