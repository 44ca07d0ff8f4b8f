#pragma once

#include <atomic>
#include <cstdint>

namespace qor
{
/** The amp engine's output stage: an asymmetric soft bend and a polynomial soft clipper of order
    N + 1 (N from the hardness), a slope-dependent second stage, a clamp to full scale and a
    dither of about one float step at the sample's own magnitude. Runs in the widest floating
    type available. Drive and hardness are written by the parameter thread and read once per
    block. A hardness that changes the order (or turns the stage on or off) cross-fades from
    the old curve to the new one over 20 ms: the curves of two orders differ by a step. */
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

    /** The rate given to the engine's last prepare: above 1.9 x 44100 the stage averages pairs.
        The next block takes the hardness at once, without a cross-fade. */
    void setRate (double rate) noexcept
    {
        outputRate = rate;
        primed = false;
    }
    double getRate() const noexcept { return outputRate; }

    /** Seed of the xorshift state used for the dither and the denormal guard.  // [message] */
    void setNoiseState (std::uint32_t seed) noexcept { noiseState = seed; }
    std::uint32_t getNoiseState() const noexcept { return noiseState; }

    bool isActive() const noexcept { return getHardness() >= kMinHardness; }

    /** The clipper order N for a hardness: 1 at hardness 1, 10 at 0.01. */
    static int orderFor (float hardness) noexcept;

    /** Forgets the previous samples and ends a cross-fade (the dither state runs on).  // [audio] */
    void clearState() noexcept
    {
        previousDriveInput = previousShaped = previousSecondInput = 0;
        fadeRemaining = 0;
    }

    /** Runs the stage in place; does nothing while the stage is off.  // [audio] */
    void process (float* data, int numSamples) noexcept;

private:
    std::atomic<float> drive { 0.5f };
    std::atomic<float> hardness { 0.0f };
    double outputRate = 44100.0;
    std::uint32_t noiseState = 16386;
    Wide previousDriveInput = 0, previousShaped = 0, previousSecondInput = 0;

    // The order in use (0: off) and the cross-fade from the previous one, which runs on with
    // its own copy of the previous samples.  // [audio]
    int orderInUse = 0;
    bool primed = false;
    int fadeOrder = 0;
    int fadeRemaining = 0;
    int fadeLength = 1;
    Wide fadeDriveInput = 0, fadeShaped = 0, fadeSecondInput = 0;
};
} // namespace qor
