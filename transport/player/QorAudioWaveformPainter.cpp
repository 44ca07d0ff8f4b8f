/*
 * Turns the level points of a waveform into one pair per pixel column and asks for repaints as the
 * analysis advances. A change of scale and the end of the analysis both pass through
 * setPixelsPerSecond, which calls columnFor for every column under the source's lock. Progress
 * calls only trigger a repaint and leave the stored columns as they are.
 */
#include "transport/player/QorAudioWaveformPainter.h"

#include "transport/player/QorAudioPlayer.h"

#include <cmath>

namespace qor
{
QorAudioWaveformPainter::QorAudioWaveformPainter (std::shared_ptr<QorAudioPlayer> p, std::shared_ptr<QorAudioWaveform> w,
                                                  juce::AsyncUpdater* trigger)
    : player (std::move (p)), waveform (std::move (w)), repaintTrigger (trigger)
{
}

QorAudioWaveformPainter::~QorAudioWaveformPainter()
{
    if (waveform != nullptr)
        waveform->removeListener (this);
    columns.clear();
}

void QorAudioWaveformPainter::setPixelsPerSecond (double v)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* source = waveform != nullptr ? waveform->getLevelSource() : nullptr;

    pixelsPerSecond = v;
    startTime = 0.0;
    secondsPerColumn = 1.0 / v;
    // Rounding can add a partly filled column: 10.007 s at 100 pixels per second gives 1001
    // columns, the last ending at 10.01 s.
    columnCount = source != nullptr && v > 0.0 ? (int) std::round (source->getLengthSeconds() * v) : 0;
    if (columnCount > 0 && (size_t) columnCount > columns.size())
        columns.resize ((size_t) columnCount);
    columnRange = { 0, juce::jmax (0, columnCount) };

    for (int i = 0; i < columnCount; ++i)
    {
        // Locking per column lets the worker run a slice between two columns.
        const juce::ScopedLock sl (source->getLock());
        columns[(size_t) i] = columnFor (*source, i);
    }
    columnCount = juce::jmax (0, columnCount);
}

QorAudioWaveformPainter::LevelPair QorAudioWaveformPainter::columnFor (const QorAudioWaveform::LevelDataSource& source,
                                                                       int i) const
{
    const auto rate = source.getSampleRate();
    const auto length = source.getLengthInSamples();
    // At 44100 Hz and 100 pixels per second, column 1 spans samples 441 to 882; with 89 samples
    // per point it reads points 4 to 9.
    const auto h = (juce::int64) std::round ((double) i * rate / pixelsPerSecond);
    const auto e = (juce::int64) std::round ((double) (i + 1) * rate / pixelsPerSecond);
    if (h < 0 || h >= length)
        return {};

    // The last column may end past the track when the column count rounded up; it ends with it.
    const auto m = juce::jmin (length, h + juce::jmax ((juce::int64) 1, e - h));
    if (source.getSamplesDone() < m)
        return {};

    const auto spp = source.getSamplesPerPoint();
    const auto first = h / spp;
    const auto last = juce::jmin (m / spp, source.getPointCapacity() - 1);
    if (last < first)
        return { -1.0f, -1.0f };

    // Starts inverted, so the first point within full scale replaces both values.
    LevelPair column { 1.0f, -1.0f };
    for (auto p = first; p <= last; ++p)
    {
        const auto& point = source.getPoint (p);
        column.low = juce::jmin (column.low, point.low);
        column.high = juce::jmax (column.high, point.high);
    }
    return column.low == column.high ? source.getSilentPair() : column;
}

void QorAudioWaveformPainter::calculationProgress (QorAudioWaveform* w, int percent)
{
    if (w == waveform.get() && percent % 5 == 0 && repaintTrigger != nullptr)
        repaintTrigger->triggerAsyncUpdate();
}

void QorAudioWaveformPainter::calculationComplete (QorAudioWaveform* w)
{
    if (w != waveform.get())
        return;
    // Rebuilds at the unchanged scale, since columns computed earlier may still hold zeros.
    setPixelsPerSecond (pixelsPerSecond);
    if (repaintTrigger != nullptr)
        repaintTrigger->triggerAsyncUpdate();
}
} // namespace qor
