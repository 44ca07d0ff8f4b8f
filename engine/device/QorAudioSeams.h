#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace qor
{
/** The device manager's port to the ideas recorder: while the recorder records, the device
    manager adds its input and its processed output to each cycle's recording. addSourceData
    runs on the audio thread and takes no lock and allocates nothing. [audio] */
class QorRecorderFeed
{
public:
    static constexpr unsigned dryInputSource = 0x10000;
    static constexpr unsigned processedOutputSource = 0x80000;

    virtual ~QorRecorderFeed() = default;
    virtual bool isRecording() const noexcept = 0;
    virtual void addSourceData (const juce::AudioBuffer<float>& block, unsigned sourceFlags) noexcept = 0;
};

/** The device manager's port to the looper: at the end of every processed stereo block the device
    manager hands the block over; the looper may scale it in place (its input level and pan) and
    keeps it for the layer being recorded. addRecordInput runs on the audio thread and takes no
    lock and allocates nothing. [audio] */
class QorLooperFeed
{
public:
    virtual ~QorLooperFeed() = default;
    virtual void addRecordInput (juce::AudioBuffer<float>& block) noexcept = 0;
};
} // namespace qor
