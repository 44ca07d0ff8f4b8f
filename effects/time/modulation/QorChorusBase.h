#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <cstdint>

namespace qor
{
/**
    The mono-line modulated delay shared by the classic, stereo and delay choruses and the flanger.
    Both inputs (plus feedback) are summed into one band-limited 131,072-sample line; one read tap
    is swept by a triangle LFO (cubed for the flanger) blended with a manual position, then
    high-passed, soft-saturated and distributed to the two outputs in one of four routings. The
    members differ only in their voicing (delay span, filters, routing) and in how their controls
    map onto the engine's targets.
*/
class QorChorusBase : public QorEffectDsp
{
public:
    static constexpr int memoryBlockBytes = 525604;
    static constexpr int lineOffset = 400;
    static constexpr std::uint32_t lineSamples = 131072;
    static constexpr float blockRate = 44100.0f;

    /** Where the wet signal goes. Any routing other than these three keeps the dry left input on
        the left and puts only the wet signal on the right. */
    enum Routing : std::int32_t
    {
        SeparateRightGains = -1,  // left = dry + wet, right = its own dry and wet gains
        WetOnBoth = 0,            // the wet signal added to both sides
        WetInverted = 1,          // added on the left, subtracted on the right
        DryLeftWetRight = 2,
    };

    /** A member's fixed voicing: its delay span, sweep shape, routing, gains and filters. The
        input filter's coefficients are stored unscaled; the engine multiplies its output by 4. */
    struct Voicing
    {
        float baseDelay, sweepWidth;  // seconds
        bool cubic;
        std::int32_t routing;
        float dryGain;
        float b0, b1, b2, a1, a2;  // input low-pass
        float hpA0, hpB1;          // wet high-pass: a0, a1 = -a0, feedback b1
    };

    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    // Targets and voicing as the setters leave them.  // [any]
    const Voicing& getVoicing() const noexcept { return voicing; }
    float getIncrementTarget() const noexcept { return incrementTarget.load(); }
    float getManualShareTarget() const noexcept { return manualShareTarget.load(); }
    float getManualPositionTarget() const noexcept { return manualPositionTarget.load(); }
    float getFeedbackTarget() const noexcept { return feedbackTarget.load(); }
    float getMixTarget() const noexcept { return mixTarget.load(); }
    float getSweepSmoothing() const noexcept { return sweepSmoothing.load(); }
    std::int32_t getRouting() const noexcept { return routing.load(); }

    // The sweep as process leaves it; read only between blocks.  // [audio]
    float getLfoValue() const noexcept { return state.lfo; }
    std::uint32_t getLfoPhase() const noexcept { return state.phase; }

protected:
    QorChorusBase (double sampleRate, const Voicing& voicing);

    /** A speed control at index: stores the rate and sets the increment target. */
    void setSpeed (int index, float value) noexcept;
    /** The sweep smoothing control at index, counted in 0.01 Hz. */
    void setSweepSmoothing (int index, float value) noexcept;
    /** The position 0..1 of its turn that a phase request moves the LFO to. */
    void setPhaseSetValue (float position) noexcept { phaseSetValue.store (position); }
    /** Any non-zero request moves the LFO phase at the next sample, once. */
    void setPhaseSetRequest (std::int32_t request) noexcept { phaseSetRequest.store (request); }

    const Voicing voicing;

    // Written by setParameter, read by process.
    kit::RelaxedFloat incrementTarget { 0.0f }, manualShareTarget { 0.0f }, feedbackTarget { 0.0f };
    kit::RelaxedFloat manualPositionTarget { 0.0f }, mixTarget { 0.0f }, sweepSmoothing { 0.0f };
    kit::RelaxedFloat dryGain { 0.0f }, rightDryGain { 0.0f }, rightWetGain { 0.0f };
    kit::RelaxedInt routing { 0 };

private:
    /** The samples process takes at once, in each of its passes. */
    static constexpr int maxChunk = 64;

    kit::RelaxedFloat phaseSetValue { 0.0f };
    kit::RelaxedInt phaseSetRequest { 0 };

    struct State
    {
        float increment = 0, manualShare = 0, feedback = 0, manualPosition = 0, mix = 0;
        float lfo = 0, previousTap = 0, highPass = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float tap0 = 0, tap1 = 0, fraction = 0, pending = 0;
        std::uint32_t phase = 0, writeIndex = 0;
        double smoothing = 0;           // the sweep smoother's coefficient, gliding to the set one
        bool smoothingPlaced = false;   // the first block places it, later ones glide it
    } state;
};
} // namespace qor
