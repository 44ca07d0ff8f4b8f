#pragma once

#include <samplerate.h>

#include <vector>

namespace cmn
{
/** One mono libsamplerate converter with a fixed converter type.

    The wave shaper uses two of these as its up- and downsampler. The converter keeps its history
    across calls; errors are kept in getError() and never thrown.

    The converter sometimes fills the whole output before it has taken the whole input (it only pulls
    input while it runs short). Input it leaves behind is carried over and handed to it first on the
    next call, so that no sample is ever dropped between calls.
*/
class AccuracyResampler
{
public:
    /** Converter types used here (libsamplerate's own numbering). */
    static constexpr int sincFastest = SRC_SINC_FASTEST;
    static constexpr int linear = SRC_LINEAR;

    explicit AccuracyResampler (int converterType);
    virtual ~AccuracyResampler();

    AccuracyResampler (const AccuracyResampler&) = delete;
    AccuracyResampler& operator= (const AccuracyResampler&) = delete;

    /** Makes room so that calls with up to this many input frames never allocate. Not [audio]. */
    void reserve (int maxInputFrames);

    /** Converts inFrames samples of `in` into at most outFrames samples of `out` at the ratio
        output rate / input rate. Does nothing when either pointer is null. [audio] */
    void process (const float* in, float* out, int inFrames, int outFrames, double ratio) noexcept;

    /** The last libsamplerate error code, 0 when none. */
    int getError() const noexcept { return error; }

    /** Frames written to the output by the last process call. */
    long getFramesGenerated() const noexcept { return data.output_frames_gen; }

    /** Input frames taken but not yet consumed by the converter; they lead the next call. */
    int getCarriedFrames() const noexcept { return carried; }

private:
    void keepLeftover (const float* in, int inFrames) noexcept;

    SRC_STATE* state = nullptr;
    SRC_DATA data {};
    int error = 0;
    std::vector<float> carry;
    int carried = 0;
};
} // namespace cmn
