#pragma once

#include "transport/player/QorAudioWaveform.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace qor
{
class QorAudioPlayer;

/**
    The timeline's view of a track's level overview: one (low, high) pair per pixel column of the
    whole track at the timeline's scale, rebuilt on completion and on a change of scale, and a
    repaint asked for at every 5 % of progress.

    A column is (0, 0) while its samples are not analysed (or lie outside the track), (-1, -1)
    when no point covers it, the source's silent pair when its points are flat, else the lowest
    minimum and highest maximum of the points it covers. The timeline draws a column only when its
    two values differ. Whoever makes the painter adds it to the waveform's listeners; it leaves
    them when destroyed. [message]
*/
class QorAudioWaveformPainter : public QorAudioWaveform::Listener
{
public:
    using LevelPair = QorAudioWaveform::LevelPair;

    QorAudioWaveformPainter (std::shared_ptr<QorAudioPlayer> player, std::shared_ptr<QorAudioWaveform> waveform,
                             juce::AsyncUpdater* repaintTrigger);
    ~QorAudioWaveformPainter() override;

    /** Rebuilds every column for the scale. */
    void setPixelsPerSecond (double pixelsPerSecond);

    double getPixelsPerSecond() const noexcept { return pixelsPerSecond; }
    double getSecondsPerColumn() const noexcept { return secondsPerColumn; }
    double getStartTime() const noexcept { return startTime; }
    int getColumnCount() const noexcept { return columnCount; }
    juce::Range<int> getColumnRange() const noexcept { return columnRange; }
    /** Column i, 0 <= i < getColumnCount(). */
    const LevelPair& getColumn (int index) const noexcept { return columns[(size_t) index]; }

    const std::shared_ptr<QorAudioWaveform>& getWaveform() const noexcept { return waveform; }

    void calculationProgress (QorAudioWaveform* waveform, int percent) override;
    void calculationComplete (QorAudioWaveform* waveform) override;

private:
    LevelPair columnFor (const QorAudioWaveform::LevelDataSource& source, int index) const; // source lock held

    std::shared_ptr<QorAudioPlayer> player;
    std::shared_ptr<QorAudioWaveform> waveform;
    juce::AsyncUpdater* repaintTrigger;
    std::vector<LevelPair> columns; // grows, never shrinks
    juce::Range<int> columnRange;
    double startTime = 0.0;
    double secondsPerColumn = 0.0;
    double pixelsPerSecond = 0.0;
    int columnCount = 0;

    JUCE_DECLARE_NON_COPYABLE (QorAudioWaveformPainter)
};
} // namespace qor
