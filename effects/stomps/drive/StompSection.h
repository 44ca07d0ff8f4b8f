#pragma once

#include <array>

namespace qor
{
/**
    One filter of the stomp-box circuit: a first-order low-pass or high-pass, or a band-pass, run
    as order + 1 identical sections in series (six at most). A plain record: the owner writes
    the type, order, frequency, Q and rate, then calls design.

    A section computes y = b0·x + b1·x₋₁ + b2·x₋₂ + a1·y₋₁ + a2·y₋₂: the a coefficients are kept
    with the sign they are added with. Each section adds 1e-18 to one stored state so that a
    decaying tail never reaches denormal range.
*/
struct StompSection
{
    static constexpr int maxSections = 6;

    enum Type
    {
        onePoleLowPass = 0,
        onePoleHighPass = 1,
        bandPass = 4
    };

    /** What a circuit asks of one filter. */
    struct Setting
    {
        int type = onePoleLowPass;
        float frequency = 1000.0f;
        float q = 1.0f;
        int order = 0;
    };

    struct State
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    std::array<State, maxSections> states {};
    int type = onePoleLowPass;
    int order = 0;             // the filter is order + 1 sections in series
    int kind = 1;              // 1 first order, 2 second order
    float frequency = 1000.0f; // Hz
    float q = 1.0f;
    float gain = 1.0f;         // linear
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float sampleRate = 0.0f;   // 0 until the owner gives it a rate

    /** Copies a setting's type, order, frequency and Q (the states are left alone). */
    void apply (const Setting& setting) noexcept;

    /** Designs the coefficients from the fields. Below 22000 Hz nothing changes, so a section
        that has never had such a rate keeps zero coefficients and outputs silence. */
    void design() noexcept;

    void clearStates() noexcept { states = {}; }

    int numSections() const noexcept { return order < 0 ? 1 : (order >= maxSections ? maxSections : order + 1); }

    /** Filters a block in place, section after section. [audio] */
    void processBlock (float* data, int numSamples) noexcept;

    /** Filters one sample through every section (inline: the circuit calls it per sample). [audio] */
    float processSample (float x) noexcept
    {
        constexpr float guard = 1.0e-18f;   // the same as the block form's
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
                st.y1 = y + guard;
            }
            else
            {
                st.x1 = x + guard;
                st.y1 = y;
            }
            x = y;
        }
        return x;
    }
};

/**
    A filter's sections held as local copies over a run of samples, where the compiler can keep
    them in registers: step() gives what StompSection::processSample gives (a first-order set
    leaves out its zero b2 and a2 terms, which add nothing), store() writes the states back.
    Usable when fits() holds; the owner falls back to processSample otherwise.
*/
template <int sections, bool secondOrder>
class StompSectionRun
{
public:
    static bool fits (const StompSection& f) noexcept
    {
        return f.numSections() == sections && (f.kind == 2) == secondOrder
               && (secondOrder || (f.b2 == 0.0f && f.a2 == 0.0f));
    }

    explicit StompSectionRun (StompSection& f) noexcept
        : filter (f), b0 (f.b0), b1 (f.b1), b2 (f.b2), a1 (f.a1), a2 (f.a2)
    {
        for (size_t s = 0; s < (size_t) sections; ++s)
            st[s] = f.states[s];
    }

    float step (float x) noexcept
    {
        constexpr float guard = 1.0e-18f;
        for (auto& z : st)
        {
            float y;
            if constexpr (secondOrder)
                y = b0 * x + b1 * z.x1 + b2 * z.x2 + a1 * z.y1 + a2 * z.y2;
            else
                y = b0 * x + b1 * z.x1 + a1 * z.y1;
            z.x2 = z.x1;
            z.y2 = z.y1;
            z.x1 = secondOrder ? x : x + guard;
            z.y1 = secondOrder ? y + guard : y;
            x = y;
        }
        return x;
    }

    void store() noexcept
    {
        for (size_t s = 0; s < (size_t) sections; ++s)
            filter.states[s] = st[s];
    }

private:
    StompSection& filter;
    const float b0, b1, b2, a1, a2;
    std::array<StompSection::State, (size_t) sections> st;
};
} // namespace qor
