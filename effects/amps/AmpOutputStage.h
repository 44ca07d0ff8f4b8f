#pragma once

#include <atomic>
#include <cstdint>

namespace qor
{
/** The amp engine's output stage: an asymmetric soft bend and a polynomial soft clipper of order
    N + 1 (N from the hardness), a slope-dependent second stage, a clamp to full scale and a
    dither of about one float step at the sample's own magnitude. Runs in the widest floating
    type available. Drive and hardness are written by the parameter thread and read once per
    block. */
class AmpOutputStage
{
public:
    using Wide = long double;

    /** Hardness below this turns the stage off. */
    static constexpr float kMinHardness = 0.01f;

    void setDrive (float d) noexcept { drive.store (d, std::memory_order_relaxed); }          // [any]
    void setHardness (float h) noexcept { hardness.store (h, std::memory_order_relaxed); }    // [any]
    float getDrive() const noexcept { return drive.load (std::memory_order_relaxed); }
    float getHardness() const noexcept { return hardness.load (std::memory_order_relaxed); }

    /** The rate given to the engine's last prepare: above 1.9 x 44100 the stage averages pairs. */
    void setRate (double rate) noexcept { outputRate = rate; }
    double getRate() const noexcept { return outputRate; }

    /** Seed of the xorshift state used for the dither and the denormal guard.  // [message] */
    void setNoiseState (std::uint32_t seed) noexcept { noiseState = seed; }
    std::uint32_t getNoiseState() const noexcept { return noiseState; }

    bool isActive() const noexcept { return getHardness() >= kMinHardness; }

    /** The clipper order N for a hardness: 1 at hardness 1, 10 at 0.01. */
    static int orderFor (float hardness) noexcept;

    /** Forgets the previous samples (the dither state runs on).  // [audio] */
    void clearState() noexcept { previousDriveInput = previousShaped = previousSecondInput = 0; }

    /** Runs the stage in place; does nothing while the stage is off.  // [audio] */
    void process (float* data, int numSamples) noexcept;

private:
    std::atomic<float> drive { 0.5f };
    std::atomic<float> hardness { 0.0f };
    double outputRate = 44100.0;
    std::uint32_t noiseState = 16386;
    Wide previousDriveInput = 0, previousShaped = 0, previousSecondInput = 0;
};
} // namespace qor
