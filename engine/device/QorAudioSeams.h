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
} // namespace qor
