#pragma once

#include "effects/amps/IirFilterItem.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/stomps/drive/StompClipState.h"
#include "effects/stomps/drive/StompSection.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace qor
{
/**
    A 21-parameter distortion-pedal engine: an input high-pass, an optionally oversampled pedal
    circuit (cascaded filter sections, an op-amp gain stage with two frequency-shaped gain legs,
    an op-amp output limiter, a diode clipper and a passive tone network), a dry/wet mix and a
    post equaliser of four filter items with a level control between them.

    It is not an effect of its own (type id 0, no factory entry): the WickedRat builds one inside
    a chain sub-block and fixes most of its parameters. Parameter 0 selects the circuit; only
    circuit 2 exists, so every value loads it.

    Parameters (the engine's table, paramtables::stompBox): 0 circuit, 1 oversampling setting
    (0 none; 1..3 give 2x, 4x, 8x; 4..6 the same with integer latency), 2 drive, 3 tone, 4 level,
    5..7 shapes (tone corner, mid weight, low weight), 8 tone-network level, 9 mix, 10 output
    gain in dB, 11 low cut in Hz, 12/13 tone-shelf frequency and depth (0.1 dB), 14/15 low shelf,
    16/17/18 peak frequency, gain and Q (0.1), 19/20 high shelf.

    Threads: there is no lock. setParameter, prepare and setSampleRate may allocate and must never
    run concurrently with process; the owner sets every parameter before the engine is handed to
    the audio thread and never afterwards. process takes any block size (a block longer than the
    prepared size runs in chunks of that size) and never allocates.
*/
class QorStompBox : public QorEffectDsp
{
public:
    static constexpr int circuitCount = 8;
    static constexpr int numCircuitSections = 7;
    static constexpr int numSections = 8;

    enum Param
    {
        Circuit, Oversampling, Drive, Tone, Level, Shape5, Shape6, Shape7, ToneLevel, Mix,
        OutputGain, LowCutHz, ToneShelfHz, ToneShelfDepth, LowShelfHz, LowShelfGain, PeakHz,
        PeakGain, PeakQ, HighShelfHz, HighShelfGain, NumParams
    };

    /** The circuit's sections F0..F6 and its gain-leg factors. */
    struct CircuitSettings
    {
        std::array<StompSection::Setting, numCircuitSections> sections;
        float legFactor1;
        float legFactor2;
    };

    /** The only circuit: F0 input filter, F1/F2 gain legs, F3 unused, F4 tone-network output
        filter (its corner follows shape 5), F5 mid branch, F6 low branch. */
    static constexpr CircuitSettings circuit2 { { {
        { StompSection::onePoleLowPass, 5000.0f, 1.0f, 3 },
        { StompSection::onePoleHighPass, 60.0f, 1.0f, 0 },
        { StompSection::onePoleHighPass, 1539.0f, 1.0f, 0 },
        { StompSection::onePoleLowPass, 6000.0f, 1.77f, 0 },
        { StompSection::onePoleLowPass, 1000.0f, 1.0f, 0 },
        { StompSection::bandPass, 700.0f, 2.0f, 0 },
        { StompSection::onePoleLowPass, 328.0f, 0.5f, 1 },
    } }, 268.0f, 3000.0f };

    /** F7, between the limiter and the clipper, is fixed. */
    static constexpr StompSection::Setting fixedSection7 { StompSection::onePoleLowPass, 6000.0f, 0.707f, 1 };

    static constexpr float clip1Floor = 3.5f;
    static constexpr float clip2Floor = 0.5f;
    static constexpr float toneCornerHz = 3653.0f;
    static constexpr float toneCornerSpanHz = 3173.0f;
    static constexpr float lowCutBypassHz = 10.0f;

    explicit QorStompBox (double sampleRate = 44100.0);
    ~QorStompBox() override;

    std::int32_t getTypeId() const noexcept override { return 0; }

    /** Not [audio]: may allocate (a new oversampler, the post stages' designs). */
    void setParameter (int index, float value) override;

    /** Stores the rate, prepares the oversampler and the dry buffer for the frame's block size,
        redesigns every section at the circuit rate and restarts the clippers. Not [audio]. */
    void setSampleRate (float newSampleRate) override;

    /** [audio] Mono: in[0] to out[0]. */
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;

    /** Clears the eight sections' states and restarts both clippers. */
    void reset() noexcept;

    /** The section filters F0..F7 and the clippers, for inspection. */
    const StompSection& getSection (int index) const noexcept { return sections[(size_t) index]; }
    const StompClipState& getClip (int index) const noexcept { return index == 0 ? clip1 : clip2; }

    float getDriveGain() const noexcept { return driveGain; }
    float getShape (int index) const noexcept { return shapes[(size_t) (index - Shape5)]; }
    float getOutputGain() const noexcept { return outputGain; }
    float getLevelFactor() const noexcept { return levelFactor; }
    float getMix() const noexcept { return mix; }
    int getCircuit() const noexcept { return circuit; }

    /** 1 without an oversampler, else 2, 4 or 8. */
    int getOversamplingFactor() const noexcept { return 1 << oversamplingOrder; }
    bool hasIntegerLatency() const noexcept { return integerLatency; }
    /** The oversampler's delay in samples at the engine's rate (not compensated); 0 without one. */
    float getOversamplerLatency() const noexcept { return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0f; }
    /** The oversampler's delay rounded to whole samples, as the oversampling setting stands. */
    int getLatencySamples() const noexcept override { return (int) std::lround (getOversamplerLatency()); }

    const IirFilterItem& getInputHighPass() const noexcept { return inputHighPass; }
    const IirFilterItem& getToneShelf() const noexcept { return toneShelf; }
    const IirFilterItem& getLowShelf() const noexcept { return lowShelf; }
    const IirFilterItem& getPeak() const noexcept { return peak; }
    const IirFilterItem& getHighShelf() const noexcept { return highShelf; }

    /** Equal under the single-precision approximate comparison every "differs" test uses. */
    static bool approximatelyEqual (float a, float b) noexcept;

    /** The bipolar shape of a knob position: -1 at 0, 0 at the centre, 2 at full. */
    static float shape (float position) noexcept;

private:
    void loadCircuit (int index) noexcept;
    void setOversampling (int setting);
    void updateFilters();
    void applyControls() noexcept;
    void runCircuit (float* data, int numSamples) noexcept;
    void processChunk (const float* in, float* out, int numSamples) noexcept;

    int circuit = 0;
    float driveGain = 1.0f;
    float levelFactor = 1.0f;
    std::array<float, 3> shapes {};
    float toneLevel = 1.0f;
    float mix = 1.0f;
    float outputGain = 1.0f;

    std::array<StompSection::Setting, numCircuitSections> circuitSections = circuit2.sections;
    float legFactor1 = circuit2.legFactor1;
    float legFactor2 = circuit2.legFactor2;

    std::array<StompSection, numSections> sections {};
    StompClipState clip1, clip2;

    float lowCutHz = 80.0f;
    float toneShelfHz = 2500.0f, toneShelfDepthDb = -24.0f;
    float lowShelfHz = 10.0f, lowShelfDb = 0.0f;
    float peakHz = 2500.0f, peakDb = 0.0f, peakQ = 0.3f;
    float highShelfHz = 20000.0f, highShelfDb = 0.0f;

    IirFilterItem inputHighPass { 3, lowCutBypassHz, 0.7f, 0.0f };
    IirFilterItem toneShelf { 8, 2500.0f, 0.7f, 0.0f };
    IirFilterItem lowShelf { 7, 10.0f, 0.7f, 0.0f };
    IirFilterItem peak { 6, 2500.0f, 0.3f, 0.0f };
    IirFilterItem highShelf { 8, 20000.0f, 0.7f, 0.0f };

    std::vector<float> dry;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int oversamplingOrder = 0;
    bool integerLatency = false;
    int preparedChunk = 0; // the block size the oversampler and dry were sized for
};
} // namespace qor
