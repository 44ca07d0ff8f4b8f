#pragma once

#include "common/core/Ramp.h"
#include "common/level/LevelWatcher.h"
#include "engine/device/QorAudioSeams.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace qor
{
/** Seam for the looper's input stage: the input gains, the input meter and the capture buffer
    that the audio path fills while a layer records. The looper's own work replaces it. */
class QorLooperInputSeam
{
public:
    /** Gains of the left and right input (from the looper's input level and pan). */
    cmn::AtomicTargetRamp inputGainLeft { 1.0f }, inputGainRight { 1.0f };
    /** The record-level meter of the looper page. */
    const std::shared_ptr<cmn::LevelWatcher> inputLevelWatcher =
        std::make_shared<cmn::LevelWatcher> ("Rec. Level", 2);

    /** Guards the recorded layer and the capture buffer, count and channel count. */
    std::mutex layerLock;
    bool recordingLayer = false;
    juce::AudioBuffer<float> capture;
    int captureCount = 0;
    int captureChannels = 0;

    /** Sizes and clears the capture buffer for a layer of the given channels and block capacity,
        with no samples asked for yet. [message] */
    void prepareCapture (int channels, int capacity)
    {
        const std::lock_guard<std::mutex> lock (layerLock);
        capture.setSize (std::clamp (channels, 1, 2), std::max (1, capacity));
        capture.clear();
        captureChannels = capture.getNumChannels();
        captureCount = 0;
    }
};
} // namespace qor
