/*
 * Answers level queries for the master output from the device's meter, reading both sides on each
 * call and then choosing by channel. A null meter yields 0.0 and no clipping.
 */
#include "common/app/MasterLevelWatcher.h"

#include <algorithm>

namespace cmn
{
MasterLevelWatcher::MasterLevelWatcher (juce::AudioDeviceManager* manager, DeviceLevelMeter::Ptr meterToRead)
    : LevelWatcher (watcherName, 2), audioDeviceManager (manager), meter (std::move (meterToRead))
{
    setSampleRate (44100.0);
    setBlockSize (512);
}

MasterLevelWatcher::~MasterLevelWatcher()
{
    meter = nullptr;
}

double MasterLevelWatcher::getLevel (int channel, bool& clipped) const
{
    if (meter == nullptr)
    {
        clipped = false;
        return 0.0;
    }
    const double left = meter->getLeftLevel();
    const double right = meter->getRightLevel();
    const bool leftClip = meter->getLeftClip() != 0;
    const bool rightClip = meter->getRightClip() != 0;
    if (channel == 0)
    {
        clipped = leftClip;
        return left;
    }
    if (channel == 1)
    {
        clipped = rightClip;
        return right;
    }
    // With left at 0.3 and clipped and right at 0.5, this gives 0.5 and true: the flag may come
    // from the quieter side.
    clipped = leftClip || rightClip;
    return std::max (left, right);
}
} // namespace cmn
