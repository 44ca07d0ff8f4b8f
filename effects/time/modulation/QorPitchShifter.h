#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    Delay-line pitch shifter: two read taps move through a ring of the mono mix at the pitch
    ratio's rate and are crossfaded so that each is silent where its delay jumps back. Shifts by
    up to two octaves either way (Pitch, or the Pedal sweep between `pedalLow` and `pedalHigh`)
    with a +-50 cent Fine detune; the wet voice is added to both dry channels.

    The ring holds 16384 samples so that both taps fit at the longest window (3 windows of
    0.3333 * 0.28 s, about 12347 samples). Window values below 1 act as 1. A changed window glides
    per sample through two glides in a row (placed at once on the first block): a jump moves both
    taps at once and clicks, and a single glide sets them travelling at full speed at once.
*/
class QorPitchShifter final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00210000;
    enum Param { Pitch, Fine, Window, Dry, Level, Pedal, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 66852;
    static constexpr int ringOffset = 400;
    static constexpr std::uint32_t ringFrames = 16384;
    static constexpr float blockRate = 44100.0f;
    static constexpr int semitoneEntries = 49;
    static constexpr int unisonIndex = 24;

    /** T[k] = 0.25 * 2^((k - 24) / 12) to six significant digits: 0.25 is unison. */
    static const std::array<float, semitoneEntries> kSemitoneTable;

    explicit QorPitchShifter (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The fine factor for a 0..100 Fine value (0.25 at 50, 50 cents either way at the ends). */
    static float fineFactorFor (float value) noexcept;

    // Targets as the setters leave them.  // [any]
    float getPitchTarget() const noexcept { return pitchTarget.load(); }
    float getFineTarget() const noexcept { return fineTarget.load(); }
    float getWindowSeconds() const noexcept { return windowSeconds.load(); }
    int getPedalLow() const noexcept { return pedalLow; }
    int getPedalHigh() const noexcept { return pedalHigh; }

    /** The tap phase as a signed 32-bit value; read only between blocks. [audio] */
    std::int32_t getPhase() const noexcept { return static_cast<std::int32_t> (state.phase); }

private:
    // The Pedal sweeps the semitone table from pedalLow to pedalHigh (two octaves down to two up).
    const int pedalLow = 0;
    const int pedalHigh = semitoneEntries - 1;

    kit::RelaxedFloat windowSeconds { 0.15f }, wetTarget { 0.0f }, dryTarget { 0.0f };  // [any]
    kit::RelaxedFloat pitchTarget { 0.25f }, fineTarget { 0.25f };                     // [any]

    kit::DelayRing ring;

    struct State
    {
        float pitch = 0, fine = 0, dry = 0, wet = 0;
        double window = 0;  // a third of the window in seconds, gliding to the set value
        double windowApproach = 0;  // the glide the window follows, so that the taps' travel starts smoothly
        bool windowPlaced = false;
        std::uint32_t phase = 0, writeIndex = 0;
    } state; // [audio]
};
} // namespace qor
