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

    /** Filters one sample through every section. [audio] */
    float processSample (float x) noexcept;
};
} // namespace qor
