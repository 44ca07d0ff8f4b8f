#include "effects/stomps/drive/StompSection.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float denormalGuard = 1.0e-18f;
constexpr float minimumRate = 22000.0f;
constexpr float lowestFrequency = 0.1f;
} // namespace

void StompSection::apply (const Setting& setting) noexcept
{
    type = setting.type;
    order = setting.order;
    frequency = setting.frequency;
    q = setting.q;
}

void StompSection::design() noexcept
{
    const float fs = sampleRate;
    if (! (fs >= minimumRate))
        return;

    const int limit = static_cast<int> (std::lround (fs)) / 2 - 500;
    const float f = frequency < lowestFrequency ? lowestFrequency : frequency;
    const bool above = f > static_cast<float> (limit);

    float sectionQ = q;
    float sectionGain = gain;
    if (order > 0)
    {
        // Identical sections in series: each takes its share of the resonance and the gain.
        const float share = 1.0f / static_cast<float> (order + 1);
        if (sectionQ > 1.0f)
            sectionQ = std::pow (sectionQ, share);
        sectionGain = std::pow (sectionGain, share);
    }
    (void) sectionGain; // the circuit's filter types have unity gain

    const float p = above ? 0.0f : std::exp (-twoPi * f / fs);
    switch (type)
    {
        case onePoleLowPass:
            b0 = 1.0f - p;
            b1 = b2 = a2 = 0.0f;
            a1 = p;
            kind = 1;
            break;

        case onePoleHighPass:
            b0 = (1.0f + p) / 2.0f;
            b1 = -(1.0f + p) / 2.0f;
            b2 = a2 = 0.0f;
            a1 = p;
            kind = 1;
            break;

        case bandPass:
            kind = 2;
            if (above)
            {
                b0 = b1 = b2 = a1 = a2 = 0.0f;
                break;
            }
            {
                const float w = twoPi * f / fs;
                const float alpha = std::sin (w) / (2.0f * sectionQ);
                // Peak gain sqrt(Q + 1) at the centre.
                b0 = std::sqrt (sectionQ + 1.0f) * alpha / (1.0f + alpha);
                b1 = 0.0f;
                b2 = -b0;
                a1 = 2.0f * std::cos (w) / (1.0f + alpha);
                a2 = -(1.0f - alpha) / (1.0f + alpha);
            }
            break;

        default:
            // No circuit uses another type: pass the signal unchanged.
            b0 = 1.0f;
            b1 = b2 = a1 = a2 = 0.0f;
            kind = 1;
            break;
    }
}

namespace
{
/** The sections of one filter run one after another on each sample rather than one after
    another over the block: their recursions are independent, so the processor overlaps them.
    A first-order section leaves out its two zero terms (b2 x2 and a2 y2 add nothing). */
template <int sections, bool secondOrder>
void runSections (StompSection& f, float* data, int numSamples) noexcept
{
    std::array<StompSection::State, (size_t) sections> st;
    std::copy_n (f.states.begin(), sections, st.begin());
    const float b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = f.a1, a2 = f.a2;
    for (int i = 0; i < numSamples; ++i)
    {
        float x = data[i];
        for (auto& z : st)
        {
            const float y = secondOrder ? b0 * x + b1 * z.x1 + b2 * z.x2 + a1 * z.y1 + a2 * z.y2
                                        : b0 * x + b1 * z.x1 + a1 * z.y1;
            z.x2 = z.x1;
            z.x1 = x;
            z.y2 = z.y1;
            z.y1 = y + denormalGuard;
            x = y;
        }
        data[i] = x;
    }
    std::copy_n (st.begin(), sections, f.states.begin());
}

template <bool secondOrder>
void runSections (StompSection& f, int sections, float* data, int numSamples) noexcept
{
    switch (sections)
    {
        case 1: runSections<1, secondOrder> (f, data, numSamples); break;
        case 2: runSections<2, secondOrder> (f, data, numSamples); break;
        case 3: runSections<3, secondOrder> (f, data, numSamples); break;
        case 4: runSections<4, secondOrder> (f, data, numSamples); break;
        case 5: runSections<5, secondOrder> (f, data, numSamples); break;
        default: runSections<6, secondOrder> (f, data, numSamples); break;
    }
}
} // namespace

void StompSection::processBlock (float* data, int numSamples) noexcept
{
    // Only a second-order section has nonzero b2 and a2 (design writes zeros for the others).
    if (kind == 2 || b2 != 0.0f || a2 != 0.0f)
        runSections<true> (*this, numSections(), data, numSamples);
    else
        runSections<false> (*this, numSections(), data, numSamples);
}

} // namespace qor
