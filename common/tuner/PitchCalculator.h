#pragma once

#include "common/dsp/FftImpl.h"

#include <array>
#include <vector>

namespace cmn
{
/**
    Pitch of one tuner frame: a normalised square difference function (NSDF) over the lags of the
    frame, its key maxima, the first one near enough to the highest, refined by a parabola; then
    the level gate, the nearest equal-tempered note relative to the reference A and the deviation
    in cents. The smoothing of the cents over frames and the rule for what reaches the display are
    static functions here too, so every step can be checked without the analysis thread.

    The NSDF comes from the linear autocorrelation of the unwindowed frame after its mean has been
    removed (a zero-padded transform of twice the frame length): a windowed or circular
    autocorrelation pulls the peaks of low notes to shorter lags and reads them sharp. The level is
    still measured on the Hann-windowed frame scaled by 100, which the level gate is set for.

    When a note starts early in the frame (its power rises steeply there), only the part from its
    onset on is read: the frame a pluck starts in holds the sound before it too, and the mixture
    reads a few cents off, which would leave the reading wrong for a whole frame more.

    All buffers are allocated by the constructor; analyse allocates nothing. One thread at a time.
*/
class PitchCalculator
{
public:
    static constexpr int frameSize = 4096;           // N
    static constexpr int lagCount = frameSize / 2;   // M
    static constexpr int paddedSize = 2 * frameSize; // transform length of the linear autocorrelation
    static constexpr int numNotes = 12;
    static constexpr int historySize = 16;
    /** The cents a frame may lie from its run's mean and still be averaged in; a new note or a
        frame further off starts a new run. Kept small enough that a run opened by a frame this
        far off (the partly filled frame a pluck starts in) reads within 1 cent after one clean
        frame. */
    static constexpr float smoothingWindow = 2.0f;
    /** A note's onset inside a frame: the mean power over whole periods (onsetWindow samples or
        more) rises by onsetRise or more there, and it lies early enough (maxOnset) that the
        part after it still holds the longest lag with onsetWindow samples to spare. */
    static constexpr int onsetWindow = 256;
    static constexpr int maxOnset = frameSize - lagCount - onsetWindow;
    static constexpr double onsetRise = 5.0;
    static constexpr float minFrequency = 20.0f, maxFrequency = 4000.0f;
    static constexpr float gateLevel = -40.0f;

    /** Note frequencies and their natural logarithms, from the reference A upwards, in single
        precision as the note search uses them. */
    struct NoteTables
    {
        std::array<float, numNotes> frequency {};
        std::array<float, numNotes> logarithm {};
    };

    /** What one frame yields. Without a result, frequency is 0 when the frame had no key
        maximum, else the estimate the gate refused. */
    struct Analysis
    {
        bool hasResult = false;
        float level = -120.0f; // dB of the windowed frame's mean power, -120..0
        float frequency = 0.0f;
        int note = -1;
        float cents = 0.0f; // unrounded
    };

    /** The cents of consecutive frames of one note. */
    struct History
    {
        std::array<float, historySize> cents {};
        int runLength = 0;
        int writeIndex = 0;
        int note = -1; // the note of the run

        void clear() noexcept { *this = {}; }
    };

    /** What the display was last told. */
    struct Reading
    {
        float level = gateLevel;
        int note = -1;
        int cents = -200;
    };

    struct NoteAndCents
    {
        int note = -1;
        float cents = 0.0f;
    };

    /** Prepares for frames at the analysis rate sampleRateHz. Allocates. */
    explicit PitchCalculator (float sampleRateHz);
    virtual ~PitchCalculator();

    PitchCalculator (const PitchCalculator&) = delete;
    PitchCalculator& operator= (const PitchCalculator&) = delete;

    float getSampleRate() const noexcept { return sampleRate; }

    /** Analyses frameSize samples, oldest first. previousNote stands when no note is near enough
        (which the octave folding rules out). When a note starts early in the frame (see
        onsetWindow), its pitch is read from the part after the onset alone. */
    Analysis analyse (const float* frame, const NoteTables& tables, int previousNote = -1) noexcept;

    /** The NSDF of the last frame, indexed by lag 0..lagCount (lag 0 unused). */
    const std::vector<float>& getNsdf() const noexcept { return nsdf; }
    /** The key maxima of the last frame, in order of lag. */
    const int* getKeyMaxima() const noexcept { return keyMaxima.data(); }
    int getNumKeyMaxima() const noexcept { return numKeyMaxima; }
    /** Where a note started in the last frame, whose pitch was read from there on; 0 for none. */
    int getOnset() const noexcept { return onset; }

    /** Tables for a reference A of referenceHz: each note a factor 1.059463 above the last. */
    static NoteTables makeNoteTables (float referenceHz) noexcept;

    /** The nearest note to frequencyHz (folded into the reference's octave) and the deviation in
        cents from that note in frequencyHz's own octave. */
    static NoteAndCents findNote (float frequencyHz, const NoteTables& tables, int previousNote) noexcept;

    /** Adds one frame's cents of a note to the history and returns the rounded mean of the current
        run (at most the last historySize frames). Another note than the run's, or cents more than
        smoothingWindow from the run's mean, start a new run; a value that is not a number ends
        the run and gives 0. */
    static int smoothCents (History& history, int note, float cents) noexcept;

    /** Takes one frame into the reading: a result is smoothed and updates the level; the display
        is due (true) when its note or rounded cents changed. A frame without a result ends a
        sounding note once (level -40, note -1, cents -200) and is otherwise ignored. */
    static bool takeFrame (Reading& reading, History& history, const Analysis& analysis) noexcept;

private:
    /** The NSDF, key maxima and refined period (in samples) of the frame's part from start on;
        0 without a key maximum. */
    float estimateLag (int start) noexcept;
    /** Where in the frame a note starts, for a pitch of period lag samples; 0 for none. */
    int findOnset (float lag) const noexcept;

    float sampleRate;
    FftImpl fft;
    std::vector<float> window;           // Hann over frameSize - 1 intervals
    std::vector<float> centred;          // frame minus its mean
    std::vector<double> energyPrefix;    // frameSize + 1 running sums of centred squared
    std::vector<float> padded;           // the centred part analysed, then zeros up to paddedSize
    std::vector<float> re, im, zeroImag; // paddedSize / 2 + 1 bins
    std::vector<float> autocorrelation;  // paddedSize
    std::vector<float> nsdf;             // lagCount + 1
    std::vector<int> keyMaxima;          // lagCount
    int numKeyMaxima = 0;
    int onset = 0;
};
} // namespace cmn
