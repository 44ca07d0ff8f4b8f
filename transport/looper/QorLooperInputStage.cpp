/*
 * Turns the stored level and pan into a left and a right gain and scales each block by them in
 * place before the meter reads it, so the meter shows the adjusted signal. The setters only clamp
 * and store; the gains follow at the next updateInputGains.
 */
#include "transport/looper/QorLooperInputStage.h"

#include "transport/looper/QorLooperRules.h"

namespace qor
{
QorLooperInputStage::QorLooperInputStage() : levelWatcher (std::make_shared<cmn::LevelWatcher> ("Rec. Level", 2))
{
    updateInputGains (false);
}

void QorLooperInputStage::prepare (double sampleRate, int blockSize) noexcept
{
    gains.prepare (sampleRate);
    levelWatcher->setSampleRate (sampleRate);
    levelWatcher->setBlockSize (blockSize);
}

void QorLooperInputStage::setLevelDb (double dB) noexcept
{
    levelDb = juce::jlimit (-100.0, 12.0, dB);
}

void QorLooperInputStage::setPan (double newPan) noexcept
{
    pan = juce::jlimit (-1.0, 1.0, newPan);
}

void QorLooperInputStage::updateInputGains (bool smoothly) noexcept
{
    const auto [left, right] = QorLooperRules::balanceGains (levelDb, pan);
    gains.setTargets (left, right, smoothly);
}

void QorLooperInputStage::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto n = block.getNumSamples();
    // An empty block leaves before beginBlock, so it reaches neither the gains nor the meter.
    if (n <= 0 || block.getNumChannels() < 1)
        return;
    gains.beginBlock();
    gains.apply (block.getWritePointer (0), block.getNumChannels() > 1 ? block.getWritePointer (1) : nullptr, n);
    levelWatcher->pushSamples (block);
}
} // namespace qor
