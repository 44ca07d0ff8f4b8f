#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    Rotating speaker with one rotor: its speed glides between the Slow and the Fast rate through
    three cascaded one-pole stages (the inertia the Acceleration sets), and the rotation swings a
    short delay tap (Doppler) and the level of the delayed voice; the right channel hears the
    rotor an eighth of a turn later. The delay swings between 0 and the Doppler depth (0.98 to
    5.86 ms), smoothed by the Swirl pole.
*/
class QorRotary final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00200000;
    enum Param { Slow, Doppler, Fast, Acceleration, Speed, Division, Swirl, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 525604;
    static constexpr int ringOffset = 400;
    static constexpr std::uint32_t ringFrames = 131072;
    static constexpr float blockRate = 44100.0f;
    static constexpr float baseGain = 0.5f;  // the dry gain and the delayed voice's lowest gain

    explicit QorRotary (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The rotor rate in Hz that a Slow or Fast value selects. */
    static float rateHzFor (float value) noexcept;

    // Targets as the setters leave them.  // [any]
    float getInertiaPole() const noexcept { return inertiaTarget.load(); }
    float getDopplerSeconds() const noexcept { return dopplerTarget.load(); }
    bool isFast() const noexcept { return speedSwitch.load() != 0; }

    /** The rotor speed in Hz (the last of the three stages); read only between blocks. [audio] */
    float getRotorHz() const noexcept { return state.speed[2] * blockRate / 512.0f; }
    /** The inertia pole in use (glided towards its target); read only between blocks. [audio] */
    float getSmoothedInertiaPole() const noexcept { return state.inertia; }

private:
    void setRate (int index, float value, kit::RelaxedFloat& target) noexcept;

    kit::RelaxedFloat swirlPole { 1.0f }, slowTarget { 0.0f }, fastTarget { 0.0f };  // [any]
    kit::RelaxedFloat inertiaTarget { 0.0f }, dopplerTarget { 0.0f };                // [any]
    kit::RelaxedInt speedSwitch { 0 };                                               // [any]

    kit::DelayRing ring;

    struct State
    {
        std::array<float, 3> speed {};
        float triangleL = 0, triangleR = 0;
        float tapL0 = 0, tapL1 = 0, fractionL = 0, tapR0 = 0, tapR1 = 0, fractionR = 0;
        std::uint32_t phase = 0, writeIndex = 0;
        float slow = 0, doppler = 0, fast = 0, inertia = 0;
    } state; // [audio]
};
} // namespace qor
