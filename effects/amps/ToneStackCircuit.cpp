/*
 * Turns three pot positions and one of 25 component sets into a third-order filter and runs it
 * sample by sample. Writers design under a lock and publish the result through a sequence counter;
 * processSample takes it over without waiting, then either starts it at once or glides there by
 * designing the filter anew for each sample. A design passes through three copies: designed
 * belongs to the writers, target is the last publication taken, current is what plays.
 * setSampleRate has to precede the first compute, because the constructor leaves the bilinear
 * constant at 0.
 */
#include "effects/amps/ToneStackCircuit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
// One network's parts in ohms and farads. The field order is the column order of the table below,
// so changing it would silently swap parts.
struct Components
{
    double r1, r2, r3, r4, c1, c2, c3;
};

// Multipliers that bring table entries to ohms and farads: 250 * k is 250000, 22 * nF is 2.2e-8.
constexpr double k = 1.0e3, M = 1.0e6, pF = 1.0e-12, nF = 1.0e-9;

// Index 1..25: treble pot, bass pot, middle pot, fixed resistor, and the three capacitors.
constexpr Components kCircuits[ToneStackCircuit::kNumCircuits] = {
    { 1 * M, 1 * M, 10 * k, 100 * k, 50 * pF, 22 * nF, 22 * nF },
    { 250 * k, 1 * M, 25 * k, 32 * k, 470 * pF, 22 * nF, 22 * nF },
    { 250 * k, 250 * k, 10 * k, 100 * k, 100 * pF, 100 * nF, 47 * nF },
    { 250 * k, 1 * M, 25 * k, 56 * k, 250 * pF, 20 * nF, 20 * nF },
    { 250 * k, 1 * M, 33 * k, 51 * k, 220 * pF, 15 * nF, 47 * nF },
    { 220 * k, 220 * k, 10 * k, 100 * k, 220 * pF, 47 * nF, 47 * nF },
    { 250 * k, 1 * M, 20 * k, 100 * k, 600 * pF, 47 * nF, 47 * nF },
    { 250 * k, 250 * k, 25 * k, 100 * k, 250 * pF, 22 * nF, 22 * nF },
    { 250 * k, 250 * k, 10 * k, 100 * k, 250 * pF, 100 * nF, 47 * nF },
    { 250 * k, 250 * k, 25 * k, 130 * k, 250 * pF, 100 * nF, 22 * nF },
    { 100 * k, 100 * k, 9.4 * k, 27 * k, 250 * pF, 600 * nF, 200 * nF },
    { 220 * k, 1 * M, 22 * k, 68 * k, 470 * pF, 22 * nF, 22 * nF },
    { 250 * k, 250 * k, 10 * k, 100 * k, 270 * pF, 100 * nF, 40 * nF },
    { 220 * k, 1 * M, 22 * k, 33 * k, 470 * pF, 22 * nF, 22 * nF },
    { 250 * k, 1 * M, 25 * k, 56 * k, 500 * pF, 22 * nF, 22 * nF },
    { 250 * k, 1 * M, 25 * k, 33 * k, 270 * pF, 22 * nF, 22 * nF },
    { 250 * k, 250 * k, 25 * k, 56 * k, 250 * pF, 47 * nF, 47 * nF },
    { 250 * k, 250 * k, 25 * k, 100 * k, 250 * pF, 100 * nF, 47 * nF },
    { 250 * k, 1 * M, 25 * k, 33 * k, 500 * pF, 22 * nF, 22 * nF },
    { 250 * k, 250 * k, 20 * k, 68 * k, 270 * pF, 22 * nF, 22 * nF },
    { 250 * k, 250 * k, 4.8 * k, 100 * k, 250 * pF, 100 * nF, 47 * nF },
    { 250 * k, 250 * k, 10 * k, 41 * k, 240 * pF, 33 * nF, 82 * nF },
    { 250 * k, 1 * M, 25 * k, 47 * k, 470 * pF, 20 * nF, 20 * nF },
    { 500 * k, 1 * M, 10 * k, 47 * k, 470 * pF, 22 * nF, 22 * nF },
    { 250 * k, 250 * k, 10 * k, 100 * k, 120 * pF, 100 * nF, 47 * nF },
};
} // namespace

ToneStackCircuit::ToneStackCircuit (int index, int blockSizeToUse, double rate)
    : circuitIndex (index), blockSize (blockSizeToUse), sampleRate (rate)
{
}

void ToneStackCircuit::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // 48000 Hz gives 96000. A filter already published keeps its old constant until the next
    // compute or recompute.
    c = 2.0 * std::clamp (newSampleRate, 1.0, 192000.0);
    c2 = c * c;
    c3x = 3.0 * c;
}

void ToneStackCircuit::clearState()
{
    // The processing thread owns w1 to w3, so only a flag is raised here; takePublished zeroes
    // them and, by the same flag, ends a running glide.
    clearRequested.store (true, std::memory_order_release);
}

void ToneStackCircuit::publish (const double (&values)[numPublished]) noexcept
{
    // Writers hold the lock, so the sequence has one writer.
    const auto s = sequence.load (std::memory_order_relaxed);
    // An odd number marks the values as being rewritten; the first publication counts 0, 1, 2.
    // Through the fence, a reader that saw one of the new values also sees the changed number when
    // it checks again.
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    for (int i = 0; i < numPublished; ++i)
        published[i].store (values[i], std::memory_order_relaxed);
    // Release: a reader that loads this even number also sees the values stored before it.
    sequence.store (s + 2, std::memory_order_release);
}

void ToneStackCircuit::takePublished() noexcept
{
    const auto s = sequence.load (std::memory_order_acquire);
    // Before the first publication both numbers are 0, so nothing is taken and the zero
    // coefficients give zero output.
    bool fresh = false;
    if (s != taken && (s & 1u) == 0)
    {
        // Read into a local first, so that target never holds a mix of two designs.
        double v[numPublished];
        for (int i = 0; i < numPublished; ++i)
            v[i] = published[i].load (std::memory_order_relaxed);
        // Keeps the second look at the sequence behind the value loads; without it a mixed set
        // could pass the test.
        std::atomic_thread_fence (std::memory_order_acquire);
        // Rewritten meanwhile: keep the coefficients in use and look again at the next sample.
        if (sequence.load (std::memory_order_relaxed) == s)
        {
            std::copy (std::begin (v), std::end (v), std::begin (target));
            taken = s;
            fresh = true;
        }
    }

    bool snap = false;
    // The plain load comes first so that the usual sample, with no request pending, costs no
    // atomic exchange.
    if (clearRequested.load (std::memory_order_relaxed) && clearRequested.exchange (false, std::memory_order_acquire))
    {
        w1 = w2 = w3 = 0.0;
        snap = true;
    }

    // current[circuit] starts at 0, so the first design for an index of 1..25 snaps too. A new
    // target during a glide carries on from the pots reached so far.
    if (fresh)
    {
        // Another circuit or rate is a new filter, not a knob turn: it starts at once.
        if (target[circuit] != current[circuit] || target[bilinear] != current[bilinear])
            snap = true;
        gliding = true;
    }

    if (snap)
    {
        std::copy (std::begin (target), std::end (target), std::begin (current));
        // Half the bilinear constant is the clamped rate, so the divisor is the number of samples
        // in 20 ms: 960 at 48000 Hz, a step of about 0.0048. exp (-4.6) is about 0.01, so 1 % of
        // the way is left after that time. A new rate always snaps, so the step needs setting only
        // here.
        glideStep = 1.0 - std::exp (-4.6 / (0.02 * 0.5 * std::max (target[bilinear], 2.0)));
        gliding = false;
        useCurrent();
    }
}

void ToneStackCircuit::useCurrent() noexcept
{
    B0 = current[b0]; B1 = current[b1]; B2 = current[b2]; B3 = current[b3];
    A1 = current[a1]; A2 = current[a2]; A3 = current[a3]; g = current[gain];
}

void ToneStackCircuit::glide() noexcept
{
    // The pots move to their new positions over about 20 ms and the filter is designed again
    // from where they are: every step is the network at some pot setting, hence stable.
    bool settled = true;
    for (int i : { (int) potBass, (int) potMiddle, (int) potTreble })
    {
        // Each sample closes the same share of what is left: a full turn from 0 to 1 at 48000 Hz
        // takes about 2400 samples (50 ms) to come within 1.0e-5.
        current[i] += glideStep * (target[i] - current[i]);
        if (std::abs (target[i] - current[i]) > 1.0e-5)
            settled = false;
    }
    if (settled)
    {
        // Ends on the published design itself, not a near copy, and stops the cost of one design
        // per sample.
        std::copy (std::begin (target), std::end (target), std::begin (current));
        gliding = false;
    }
    else
        design ((int) current[circuit], current[potBass], current[potMiddle], current[potTreble], current[bilinear],
                current);
    useCurrent();
}

void ToneStackCircuit::compute()
{
    // Publishing first lets the processing thread take both in one call; the clear then snaps to
    // the new design instead of gliding.
    recompute();
    clearState();
}

// Writes only the eight coefficients of d, so glide can pass current, whose pots, circuit and
// constant must survive. It touches no member, so both threads may run it.
void ToneStackCircuit::design (int index, double bass, double middle, double treble, double cc,
                               double* d) noexcept
{
    // Also guards the table access below; d keeps what it held.
    if (index < 1 || index > kNumCircuits)
        return;

    const auto& p = kCircuits[index - 1];
    const double R1 = p.r1, R2 = p.r2, R3 = p.r3, R4 = p.r4, C1 = p.c1, C2 = p.c2, C3 = p.c3;

    const double m = middle, t = treble;
    // Exponential taper of the bass pot: 1 gives 1, 0.5 gives about 0.18, and 0 still leaves about
    // 0.033.
    const double L = std::exp (3.4 * (bass - 1.0));

    // The analog network is H(s) = (b1 s + b2 s^2 + b3 s^3) / (1 + a1 s + a2 s^2 + a3 s^3). The
    // numerator has no constant term, so 0 Hz is blocked. These locals hide the enumerators of the
    // same names, hence the Coefficient:: below.
    const double b1 = t * C1 * R1 + m * C3 * R3 + L * (C1 * R2 + C2 * R2) + (C1 * R3 + C2 * R3);
    const double b2 = t * (C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4)
                      - m * m * (C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                      + m * (C1 * C3 * R1 * R3 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                      + L * (C1 * C2 * R1 * R2 + C1 * C2 * R2 * R4 + C1 * C3 * R2 * R4)
                      + L * m * (C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3)
                      + (C1 * C2 * R1 * R3 + C1 * C2 * R3 * R4 + C1 * C3 * R3 * R4);
    const double C123 = C1 * C2 * C3;
    const double b3 = L * m * (C123 * R1 * R2 * R3 + C123 * R2 * R3 * R4)
                      - m * m * (C123 * R1 * R3 * R3 + C123 * R3 * R3 * R4)
                      + m * (C123 * R1 * R3 * R3 + C123 * R3 * R3 * R4)
                      + t * C123 * R1 * R3 * R4 - t * m * C123 * R1 * R3 * R4
                      + t * L * C123 * R1 * R2 * R4;
    // For pots in 0..1 the denominator terms a1 to a3 never fall below 0: m * m does not exceed m,
    // and what a2 and a3 lose in proportion to m is covered by their constant parts.
    const double a1 = (C1 * R1 + C1 * R3 + C2 * R3 + C2 * R4 + C3 * R4) + m * C3 * R3 + L * (C1 * R2 + C2 * R2);
    const double a2 = m * (C1 * C3 * R1 * R3 - C2 * C3 * R3 * R4 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                      + L * m * (C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3)
                      - m * m * (C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                      + L * (C1 * C2 * R2 * R4 + C1 * C2 * R1 * R2 + C1 * C3 * R2 * R4 + C2 * C3 * R2 * R4)
                      + (C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4 + C1 * C2 * R3 * R4 + C1 * C2 * R1 * R3
                         + C1 * C3 * R3 * R4 + C2 * C3 * R3 * R4);
    const double a3 = L * m * (C123 * R1 * R2 * R3 + C123 * R2 * R3 * R4)
                      - m * m * (C123 * R1 * R3 * R3 + C123 * R3 * R3 * R4)
                      + m * (C123 * R3 * R3 * R4 + C123 * R1 * R3 * R3 - C123 * R1 * R3 * R4)
                      + L * C123 * R1 * R2 * R4 + C123 * R1 * R3 * R4;

    // Puts cc * (1 - z^-1) / (1 + z^-1) for s and multiplies through by (1 + z^-1)^3. Numerator
    // and denominator both carry a flipped sign, which cancels.
    const double c2 = cc * cc, ccc = c2 * cc;
    d[Coefficient::b0] = -b1 * cc - b2 * c2 - b3 * ccc;
    d[Coefficient::b1] = -b1 * cc + b2 * c2 + 3.0 * b3 * ccc;
    d[Coefficient::b2] = b1 * cc + b2 * c2 - 3.0 * b3 * ccc;
    d[Coefficient::b3] = b1 * cc - b2 * c2 + b3 * ccc;
    // At most -1 for pots in 0..1, so the division for gain is defined.
    const double A0 = -1.0 - a1 * cc - a2 * c2 - a3 * ccc;
    d[Coefficient::a1] = -3.0 - a1 * cc + a2 * c2 + 3.0 * a3 * ccc;
    d[Coefficient::a2] = -3.0 + a1 * cc + a2 * c2 - 3.0 * a3 * ccc;
    d[Coefficient::a3] = -1.0 + a1 * cc - a2 * c2 + a3 * ccc;
    d[Coefficient::gain] = 1.0 / A0;
}

void ToneStackCircuit::recompute()
{
    // Covers designed and gives publish its single writer.
    const juce::ScopedLock sl (lock);
    design (circuitIndex, bass, middle, treble, c, designed);
    // The reader needs these beside the coefficients: circuit and constant decide between snap and
    // glide, and the pots are what it glides.
    designed[potBass] = bass;
    designed[potMiddle] = middle;
    designed[potTreble] = treble;
    designed[circuit] = (double) circuitIndex;
    designed[bilinear] = c;
    publish (designed);
}

double ToneStackCircuit::processSample (double x) noexcept
{
    takePublished();
    if (gliding)
        glide();
    // Direct form II: one history w serves both poles and zeros. g is 1 / A0 and scales both sums,
    // since design leaves the coefficients undivided.
    const double w = x - g * (A1 * w1 + A2 * w2 + A3 * w3);
    const double y = g * (B0 * w + B1 * w1 + B2 * w2 + B3 * w3);
    // Oldest first; the reverse order would copy w into all three.
    w3 = w2;
    w2 = w1;
    w1 = w;
    return y;
}

double ToneStackCircuit::processSampleUnlocked (double x) noexcept
{
    return processSample (x);
}
} // namespace qor
