#pragma once

#include <cmath>

namespace cmn
{
/**
    A first-order DC blocker in double precision, as a circuit's output coupling capacitor:
    y = g (x - x1) + R y1, with the pole R = exp (-2 pi fc / fs) and g = (1 + R) / 2, so the gain is
    0 at DC and 1 at Nyquist. In double precision the pole stays clear of 1 at corners of a few
    hertz, where a single-precision recursion would not settle. Owned by one thread: prepare and
    reset where the owner prepares, process on the audio thread.
*/
class DcBlocker
{
public:
    /** The corner every model's output uses: low enough to leave the lowest bass string alone,
        high enough that the offset a nonlinear stage makes is gone within a few notes. */
    static constexpr double outputCornerHz = 10.0;

    /** Ready at 44.1 kHz and the output corner until prepared. */
    DcBlocker() noexcept { prepare (44100.0); }

    /** Sets the corner (clamped to 0..fs/4) and clears the state. */
    void prepare (double sampleRate, double cornerHz = outputCornerHz) noexcept;

    /** Clears the previous input and output.  // [audio] */
    void reset() noexcept { x1 = y1 = 0.0; }

    /** One sample. A non-finite input or result passes out, so that the owner sees it, but is
        not kept: the blocker starts again from rest with the next sample.  // [audio] */
    double process (double x) noexcept
    {
        const double y = gain * (x - x1) + pole * y1;
        if (std::isfinite (y))
        {
            x1 = x;
            y1 = y;
        }
        else
        {
            x1 = y1 = 0.0;
        }
        return y;
    }

    /** n samples in place.  // [audio] */
    void process (float* data, int numSamples) noexcept;

    double getPole() const noexcept { return pole; }
    double getGain() const noexcept { return gain; }

    /** The previous input and output, for an owner that runs the recursion inline beside another
        one and hands the state back with setState.  // [audio] */
    double getLastInput() const noexcept { return x1; }
    double getLastOutput() const noexcept { return y1; }
    void setState (double lastInput, double lastOutput) noexcept
    {
        x1 = lastInput;
        y1 = lastOutput;
    }

private:
    double pole = 0.0, gain = 1.0;
    double x1 = 0.0, y1 = 0.0;
};
} // namespace cmn
