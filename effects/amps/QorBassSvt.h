#pragma once

#include "effects/amps/QorVacuumTube.h"
#include "effects/model/DspEq.h"
#include "effects/model/QorEffectDspChain.h"

#include <array>
#include <atomic>
#include <memory>

namespace qor
{
/**
    The bass amp head: a chain of three blocks on the mono signal, then the output level.

    1. Dsp_PreAmp: two triode stages (a fixed 21 kHz input low pass, a bias shift that follows the
       plate swing, a tube transfer table and a 31 Hz coupling high pass each), with a fixed
       passive tone network, the gain and the bright filter between them.
    2. Dsp_ToneStack: bass, middle and treble as equaliser bands, with the voicing switch (which
       shifts the bass shelf) and the mid-frequency selector.
    3. Dsp_BassSound: a fixed voicing equaliser.

    Gain, bright and level are ramped (50 ms) and never rebuild. Every setting of the voicing
    switch, mid frequency, bass, middle or treble builds a fresh set of three blocks, even for an
    unchanged value, and the chain crossfades to it over 50 ms.
*/
class QorBassSvt final : public QorEffectDspChain
{
public:
    static constexpr std::int32_t kTypeId = 0x000F0100;
    enum Param { Voicing = 0, MidFrequency, Bright, BassKnob, MiddleKnob, TrebleKnob, GainKnob, Level, kNumParams };
    static const std::array<ParamDesc, kNumParams> kParams;

    // The chain ramps the head uses: the pre-amp steps gain and bright per sample, the tone stack
    // reads the targets of bass, middle and treble when it is prepared.
    static constexpr int kGainRamp = 0, kBassRamp = 1, kMiddleRamp = 2, kTrebleRamp = 3, kBrightRamp = 4;

    // The equaliser's band type codes used here.
    static constexpr int kLowPassBand = 1, kLowShelfBand = 6, kHighShelfBand = 7, kPeakBand = 8;

    /** The fixed passive network between the two triode stages: a third-order analog filter
        discretised by the bilinear transform without prewarping, run in direct form II. */
    class ToneNetwork
    {
    public:
        static constexpr double a1 = 0.020578505821571665, a2 = 2.6495027688321518e-05, a3 = 1.5926491288456293e-09;
        static constexpr double b1 = 0.005847255821571663, b2 = 2.220338612125189e-06, b3 = 8.48420563964494e-10;

        void design (double sampleRate) noexcept;
        void reset() noexcept { w1 = w2 = w3 = 0.0; }
        double process (double u) noexcept
        {
            const double w = u - (A1 * w1 + A2 * w2 + A3 * w3) / A0;
            const double y = (B0 * w + B1 * w1 + B2 * w2 + B3 * w3) / A0;
            w3 = w2;
            w2 = w1;
            w1 = w;
            return y;
        }

    private:
        double A0 = 1.0, A1 = 0.0, A2 = 0.0, A3 = 0.0, B0 = 0.0, B1 = 0.0, B2 = 0.0, B3 = 0.0;
        double w1 = 0.0, w2 = 0.0, w3 = 0.0;
    };

    /** Two triode stages with the tone network, gain and bright filter between them. */
    class Dsp_PreAmp final : public Dsp
    {
    public:
        static constexpr int kFirstTubeResource = 1523, kSecondTubeResource = 1524;
        static constexpr double kBias[2] = { 1.204541, 1.204285 };
        static constexpr double kIdlePlate[2] = { 169.69726666666665, 169.71433333333334 };
        static constexpr double kBiasShiftCorner = 6.5973445725385655;   // 2.1 Hz: 2 pi f, over fs
        static constexpr double kCouplingCorner = 97.38937226128358;     // 31 Hz: 2 pi f, over fs
        static constexpr double kCouplingGain = 0.025;
        static constexpr double kBrightConstant = 41887.90204786391;     // 13333.33 Hz / (gain + 1)
        static constexpr double kOffset = 1.0e-15;                       // keeps the recursions out of denormals

        /** Loads both tube tables (allocates: not on the audio thread). */
        explicit Dsp_PreAmp (QorBassSvt& owner);

        void reset() override;
        void prepare (int blockSize, double sampleRate) override;
        void process (void* context, const float* in, float* out, int numSamples) noexcept override;

        const QorVacuumTube& getTube (int stage) const noexcept { return stage == 0 ? firstTube : secondTube; }

        /** What the second stage received last (for tests).  // [audio] */
        double getLastSecondStageInput() const noexcept { return lastSecondStageInput; }

    private:
        struct Stage
        {
            double previousInput = 0.0;   // x[n-1] = u[n-1] + offset
            double lowPass1 = 0.0;        // first-order section
            double lowPass2[2] {};        // second-order section
            double biasShift = 0.0;
            double previousShiftInput = 0.0;
            double plate = 0.0;           // plate deviation h[n-1]
            double coupled = 0.0;         // coupling high pass output
        };

        double runStage (Stage& stage, double u, const QorVacuumTube& tube, int index) const noexcept;

        QorBassSvt& head;
        QorVacuumTube firstTube, secondTube;
        Stage stages[2];
        ToneNetwork tone;
        double brightPrevious = 0.0, bright = 0.0;
        double lastSecondStageInput = 0.0;
        double biasShiftGain = 0.0, biasShiftPole = 0.0;          // M1, P1
        double couplingPole = 0.0, couplingGain = 0.0;            // P2, R2 * K2
        double brightCorner = 0.0;                                // W
    };

    /** Bass, middle and treble as bands, from the head's settings when it is prepared. */
    class Dsp_ToneStack final : public DspEq
    {
    public:
        Dsp_ToneStack (QorBassSvt& owner, int voicing, int midSelect) noexcept;
        void prepare (int blockSize, double sampleRate) override;

        int getVoicing() const noexcept { return voicing; }
        int getMidSelect() const noexcept { return midSelect; }

    private:
        QorBassSvt& head;
        int voicing, midSelect;
        bool bandsAdded = false;
    };

    /** The fixed voicing: a 6 kHz low pass and +3 dB at 120 Hz and at 700 Hz. */
    class Dsp_BassSound final : public DspEq
    {
    public:
        explicit Dsp_BassSound (QorBassSvt& owner) noexcept;
        void prepare (int blockSize, double sampleRate) override;

    private:
        bool bandsAdded = false;
    };

    explicit QorBassSvt (double sampleRate);
    ~QorBassSvt() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;

    // Inspection, for tests.  // [chain-update]
    int getRebuildCount() const noexcept { return rebuildCount; }
    const std::shared_ptr<Dsp_PreAmp>& getPreAmp() const noexcept { return preAmp; }
    const std::shared_ptr<Dsp_ToneStack>& getToneStack() const noexcept { return toneStack; }
    const std::shared_ptr<Dsp_BassSound>& getBassSound() const noexcept { return bassSound; }
    float getLevelGainTarget() noexcept { return getRamp (outputGainRamp).getRequestedTarget(); }

private:
    void rebuildDspChain (bool async);

    // The blocks of the latest build.  // [chain-update]
    int rebuildCount = 0;
    std::shared_ptr<Dsp_PreAmp> preAmp;
    std::shared_ptr<Dsp_ToneStack> toneStack;
    std::shared_ptr<Dsp_BassSound> bassSound;
};
} // namespace qor
