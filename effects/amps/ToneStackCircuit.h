#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>

namespace qor
{
/** The passive three-knob tone stack of a guitar amplifier as one third-order IIR filter.
    A circuit index 1..25 picks a component set (treble pot R1, bass pot R2, middle pot R3, fixed
    R4, capacitors C1..C3); compute forms the network's analog transfer function from the pots in
    closed form and discretises it with the bilinear transform. Index 0 is flat.

    The owner writes the public fields and then calls compute. Writers (compute, clearState) are
    serialised by a lock; they publish the coefficients and a request to clear the state, which
    the processing thread picks up before its next sample without ever waiting: a publication
    caught half-written is taken on a later sample. */
class ToneStackCircuit
{
public:
    static constexpr int kNumCircuits = 25;

    ToneStackCircuit (int circuitIndex, int blockSize, double sampleRate);

    /** Sets the rate and the bilinear constants (rate clamped to 1..192000 Hz).  // [message] */
    void setSampleRate (double newSampleRate) noexcept;

    /** Derives all coefficients from the index, the pots and the rate, then clears the state. // [any] */
    void compute();

    /** Derives the coefficients again and keeps the state, for a knob that moves while the
        signal plays (clearing it would click): the processing side moves the pots to their new
        positions over about 20 ms.  // [any] */
    void recompute();

    /** Asks for the filter state to be cleared before the next sample.  // [any] */
    void clearState();

    /** One sample through the filter; takes no lock.  // [audio] */
    double processSample (double x) noexcept;

    /** The same as processSample (kept for callers that hold the writers' lock). // [audio] */
    double processSampleUnlocked (double x) noexcept;

    /** The writers' lock; the processing thread never takes it. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    int circuitIndex;
    int blockSize;
    double sampleRate;
    double bass = 0.5, middle = 0.5, treble = 0.5;   // pot positions, 0..1

    /** Stores the three pot positions, each clamped to 0..1 (no compute).  // [any] */
    void setPots (double newBass, double newMiddle, double newTreble) noexcept
    {
        bass = std::clamp (newBass, 0.0, 1.0);
        middle = std::clamp (newMiddle, 0.0, 1.0);
        treble = std::clamp (newTreble, 0.0, 1.0);
    }

    double getBilinearConstant() const noexcept { return c; }

private:
    enum Coefficient { b0, b1, b2, b3, a1, a2, a3, gain, numCoefficients };
    // A publication: the coefficients, then the pots, the circuit and the bilinear constant they
    // were designed from.
    enum Published { potBass = numCoefficients, potMiddle, potTreble, circuit, bilinear, numPublished };
    static void design (int index, double bass, double middle, double treble, double bilinearConstant,
                        double* out) noexcept;
    void publish (const double (&values)[numPublished]) noexcept;
    void takePublished() noexcept; // [audio]
    void glide() noexcept;         // [audio]
    void useCurrent() noexcept;    // [audio]

    juce::CriticalSection lock;
    double w1 = 0, w2 = 0, w3 = 0;                        // [audio] filter state
    double c = 0, c2 = 0, c3x = 0;
    double B0 = 0, B1 = 0, B2 = 0, B3 = 0, A1 = 0, A2 = 0, A3 = 0, g = 0; // [audio] in use
    double designed[numPublished] {};                    // guarded by lock: the last design
    std::atomic<double> published[numPublished] {};      // [any] written between two sequence steps
    // A recompute (a knob turn) glides from the design in use to the new one; compute and a new
    // circuit or rate start the new design at once.  // [audio]
    double target[numPublished] {}, current[numPublished] {};
    double glideStep = 1.0;
    bool gliding = false;
    std::atomic<unsigned> sequence { 0 };                 // odd while a publication is written
    unsigned taken = 0;                                   // [audio] the sequence in use
    std::atomic<bool> clearRequested { false };

    JUCE_DECLARE_NON_COPYABLE (ToneStackCircuit)
};
} // namespace qor
