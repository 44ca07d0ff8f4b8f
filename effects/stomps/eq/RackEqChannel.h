#pragma once

#include "common/core/Ramp.h"

#include <array>

namespace qor
{
/**
    One channel of the rack graphic equaliser: an eleven-band octave filter bank that splits the
    signal with third-order Butterworth crossovers, weights each band by its gain and sums them.

    The analysis runs from the top crossover down: at each one the incoming signal is split into a
    high-passed band and a low-passed rest that goes on to the next crossover; what leaves the
    lowest crossover is band 0. A third-order Butterworth low-pass and high-pass sum to the
    second-order all-pass of their crossover, so every band above 88 Hz is passed through the
    all-passes of the crossovers below it: the bank then sums to one all-pass, and with equal gains
    the magnitude response is flat. Every section runs in double precision.

    Gains: twelve GainRamp records, one per parameter index (bands 0..9, the alias of 9, the
    level). Their targets may be set from any thread; process takes them over at the start of a
    block. Each band gain follows its target with the one-pole g <- 0.999 g + 0.001 target (the
    two top bands both follow index 9); the level follows its linear 50 ms ramp. The band ramps'
    own linear steps are kept but not used.
*/
class RackEqChannel
{
public:
    static constexpr int numCrossovers = 10;
    static constexpr int numBands = numCrossovers + 1;
    static constexpr int numGains = 12;
    static constexpr int levelIndex = 11;
    static constexpr int topBandIndex = 9;   // the index whose target the band above 18110 Hz follows

    /** Crossover frequencies in Hz, from the top down. */
    static constexpr std::array<double, numCrossovers> crossoverFrequencies {
        18110.0, 11384.0, 5657.0, 2828.0, 1414.0, 707.0, 354.0, 177.0, 88.0, 44.0
    };

    static constexpr double maxSampleRate = 192000.0;
    static constexpr double bandSmoothing = 0.999;
    static constexpr double bandSmoothingInput = 0.001;

    /** A gain with a linear ramp; its target is atomic and taken over once per block. */
    using GainRamp = cmn::AtomicTargetRamp;

    RackEqChannel() noexcept;

    /** [any] The gain the index's ramp heads for from the next block on. */
    void setTarget (int index, float gain) noexcept;

    /** Sets the ramp lengths to 50 ms (each ramp snaps to its target), computes every
        coefficient for the rate (clamped to 1..192000) and clears every state and smoothed band
        gain, so the output fades in from silence. Not [audio]. */
    void prepare (double sampleRate) noexcept;

    /** [audio] Filters n samples; in and out may be the same buffer. */
    void process (const float* in, float* out, int numSamples) noexcept;

    const GainRamp& getRamp (int index) const noexcept { return ramps[(size_t) index]; }

    /** [audio] The smoothed gain of band 0..10. */
    double getBandGain (int band) const noexcept { return smoothedGains[(size_t) band]; }

    /** The rate the coefficients were computed for. */
    double getSampleRate() const noexcept { return rate; }

private:
    struct Coefficients
    {
        double k = 1.0;        // 1 / tan(pi fc / rate)
        double b = 0.5;        // first-order sections
        double a = 0.0;
        double bk = 0.5;
        double g = 1.0 / 3.0;  // second-order sections
        double a1 = 0.0;
        double a2 = 1.0;
        double gk2 = 1.0 / 3.0;
    };

    struct FirstOrderState
    {
        double x1 = 0.0, y1 = 0.0;
    };

    struct SecondOrderState
    {
        double w1 = 0.0, w2 = 0.0;
    };

    struct CrossoverState
    {
        FirstOrderState lowPass1, highPass1;
        SecondOrderState lowPass2, highPass2;
    };

    /** Every crossover's coefficients for the rate, clamped to 1..192000. */
    void computeCoefficients (double sampleRate) noexcept;

    static double allPass (const Coefficients& c, SecondOrderState& s, double x) noexcept;

    std::array<GainRamp, numGains> ramps;   // [any] targets; [audio] the ramps themselves
    double rate = 44100.0;
    double inverseRate = 1.0 / 44100.0;
    std::array<Coefficients, numCrossovers> coefficients {};
    std::array<CrossoverState, numCrossovers> crossovers {};
    // Band b (2..10) runs the all-passes of crossovers 11 - b .. 9, top one first.
    std::array<std::array<SecondOrderState, numCrossovers - 1>, numBands> allPasses {};
    std::array<double, numBands> smoothedGains {};   // [audio], like every state above
};
} // namespace qor
