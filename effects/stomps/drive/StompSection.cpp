#include "effects/stomps/drive/StompSection.h"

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

void StompSection::processBlock (float* data, int numSamples) noexcept
{
    const int sections = numSections();
    for (int s = 0; s < sections; ++s)
    {
        auto& st = states[(size_t) s];
        float x1 = st.x1, x2 = st.x2, y1 = st.y1, y2 = st.y2;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            const float y = b0 * x + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y + denormalGuard;
            data[i] = y;
        }
        st = { x1, x2, y1, y2 };
    }
}

float StompSection::processSample (float x) noexcept
{
    const int sections = numSections();
    for (int s = 0; s < sections; ++s)
    {
        auto& st = states[(size_t) s];
        const float y = b0 * x + b1 * st.x1 + b2 * st.x2 + a1 * st.y1 + a2 * st.y2;
        st.x2 = st.x1;
        st.y2 = st.y1;
        if (kind == 2)
        {
            st.x1 = x;
            st.y1 = y + denormalGuard;
        }
        else
        {
            st.x1 = x + denormalGuard;
            st.y1 = y;
        }
        x = y;
    }
    return x;
}
} // namespace qor
