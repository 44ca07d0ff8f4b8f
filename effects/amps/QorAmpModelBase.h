#pragma once

#include "common/core/Ramp.h"
#include "common/dsp/DcBlocker.h"
#include "effects/amps/AmpCoefficientDesign.h"
#include "effects/amps/AmpImage.h"
#include "effects/amps/AmpOutputStage.h"
#include "effects/amps/AmpVoicing.h"
#include "effects/amps/IirFilterItem.h"
#include "effects/amps/ToneStackCircuit.h"
#include "effects/model/QorEffectDsp.h"

#include <array>
#include <atomic>
#include <memory>

namespace qor
{
/**
    The one amplifier engine behind every amp model. A model is this engine plus constants: a
    memory image (built-in resource), the tone-network components, a circuit type, a table of 58
    parameters and the mapping of its tone knobs.

    Signal path per block: processCore (input stage, coupling high-pass, pre-EQ, a fourfold
    oversampled preamp clipper, the tone stage, interstage high-pass, a fourfold oversampled
    power stage with feedback, output shelf, power-section EQ, presence and level), then five
    post-EQ filter items, then the output stage, then the output coupling: a 10 Hz DC blocker
    that takes away the offset the asymmetric stages make. The core keeps its state in the image.

    Parameters arrive on the chain-update thread while process runs: image words are relaxed
    atomic stores, the level goes through an atomic-target ramp, and the filter items and the
    tone-stack circuit take their own locks for redesigns.
*/
class QorAmpModelBase : public QorEffectDsp
{
public:
    static constexpr int kNumParams = 58;
    static constexpr std::size_t kBlockBytes = (std::size_t) QorEffectDsp::headerBytes + AmpSlot::kRegionBytes;

    explicit QorAmpModelBase (double sampleRate);
    ~QorAmpModelBase() override;

    std::int32_t getTypeId() const noexcept override { return 0x000D0000; }
    void setParameter (int index, float value) override;                          // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;
    void setSampleRate (float sampleRate) override;

    /** The preamp clipper and the power stage each run a fourfold round trip through 16-tap
        linear-phase filters, 15 fine-rate samples of delay up and down: 7.5 base-rate samples in
        all, of which the filters' leading taps take the half. */
    static constexpr int oversamplingLatency = 7;
    int getLatencySamples() const noexcept override { return oversamplingLatency; }

    /** The per-sample preamp, tone-stack and power-amp simulation: in[0] to out[0].  // [audio] */
    virtual void processCore (const float* const* in, float* const* out, int numSamples) noexcept;

    /** The image tone stack from the knobs and the tone components.  // [chain-update] */
    void designToneStack();
    /** Creates, retypes or deletes the tone-stack circuit for circuitType and feeds it the knobs. */
    void updateToneStack();

    /** Returns every filter, oversampler and output-stage memory to rest (coefficients and
        targets stay).  // [audio] */
    void clearSignalState() noexcept;

    /** Stores a value and applies it as the step interface does (update flag raised): how a
        head that hosts this model forwards its knobs.  // [chain-update] */
    void applyHostValue (int index, float value) { applyDependentValue (index, value); }

    /** Replaces the output stage's dither seed, so that tests can reproduce it.  // [message] */
    void setNoiseSeed (std::uint32_t seed) noexcept { outputStage.setNoiseState (seed); }

    //==============================================================================
    // Inspection, for the owner and for tests.
    AmpImage getImage() const noexcept { return AmpImage (getModelData()); }
    int getCircuitType() const noexcept { return circuitType; }
    ToneStackCircuit* getToneStack() const noexcept { return toneStack.get(); }
    IirFilterItem& getPostEq (int index) noexcept { return *postEq[(size_t) index]; }
    const AmpOutputStage& getOutputStage() const noexcept { return outputStage; }
    float getOutputLevel() const noexcept { return outputLevel; }
    std::array<double, 2> getSmoothedGains() const noexcept { return smoothedGains; }
    const cmn::AtomicTargetRamp& getLevelRamp() const noexcept { return levelSmoother; }

protected:
    /** Runs the construction steps of a model: image, components, parameter table and, for a
        circuit type above 2, the tone-stack circuit with the tone knobs applied again. */
    void buildModel (const AmpVoicing::ModelVoice& voice, const ParamDesc* table);

    /** The model's mapping of Treble (2), Middle (3), Bass (4) and Presence (6) into the image.
        Models call it after the engine's setParameter.  // [chain-update] */
    void applyToneMapping (int index, float value);

    /** The converted value of a parameter (0 for a parameter the table lacks). */
    float dspValue (int index) const noexcept { return getParamState (index); }

    AmpVoicing::ToneComponents toneComponents {};
    int circuitType = 1;
    float outputLevel = 1.0f;

private:
    struct ToneState;
    double processToneStage (double x, ToneState& state, const AmpImage& img) noexcept;

    void designCouplingHighPass();
    void designInterstageHighPass();
    void designPreEqBand (int firstParam, int section);
    void designPresenceShelf();
    void designPowerShelf();
    void selectPowerSet();
    void setPostEqField (int item, float& field, float value);
    void updatePostEqActive (int item) noexcept;

    const AmpVoicing::ModelVoice* voice = nullptr;

    // The last value applied to each parameter: a value sent again changes nothing (no redesign,
    // no cleared state, no click). lastSetRepeated tells the models' tone mapping.  // [chain-update]
    std::array<float, kNumParams> appliedValues {};
    std::array<bool, kNumParams> applied {};
    bool lastSetRepeated = false;

    // Level-like image words glide to their targets over about 20 ms instead of stepping once
    // per block: Output, the power-stage trim, presence and the middle and treble weights.  // [audio]
public:
    static constexpr int kToneCoefficientCount = 11;
    using ToneCoefficients = std::array<double, kToneCoefficientCount>;

private:
    static void readToneTargets (const AmpImage& img, ToneCoefficients& targets) noexcept;

    /** The voicing words that glide as well (over 15 ms): the coefficients of the coupling and
        interstage high-passes, the power and presence shelves, the two pre-EQ and the four
        power-EQ bands, then the bright cap, the power stage's drive and the output scale. The
        coupling high-pass and the power shelf are among them but step at the block start. */
    static constexpr int kVoicingWordCount = 45;
    using VoicingWords = std::array<double, kVoicingWordCount>;
    void readVoicingTargets (const AmpImage& img, VoicingWords& targets) const noexcept;

    // The image tone sections' coefficients glide the same way, so that a tone knob does not
    // click, and so do the voicing words (a filter redesigned at once clicks as much).  // [audio]
    struct Glides
    {
        double output = 0.0, trim = 0.0, presence = 0.0, middle = 0.0, treble = 0.0;
        ToneCoefficients tone {};
        bool primed = false;
        VoicingWords voicing {};
    };
    Glides glides;
    double glideCoefficient = 0.0;
    double voicingGlideCoefficient = 0.0;
    void updateGlideCoefficient() noexcept;

    std::array<double, 4> history {};
    int historyIndex = 0;
    std::array<double, 2> smoothedGains {};
    AmpStateCarry carriedStates;   // [audio]
    std::array<AmpCoefficientDesign::PowerSet, 3> powerSets {};
    std::array<double, 2> feedbackPoles {};

    cmn::AtomicTargetRamp levelSmoother;
    std::array<std::unique_ptr<IirFilterItem>, 5> postEq;
    // Whether each post-EQ item runs: peaks and shelves at 0 dB are skipped. Kept by the
    // parameter thread so that the audio thread never reads the items' plain fields.
    std::array<std::atomic<bool>, 5> postEqActive {};
    AmpOutputStage outputStage;
    cmn::DcBlocker outputCoupling;  // [audio] after prepare
    std::unique_ptr<ToneStackCircuit> toneStack;
};
} // namespace qor
