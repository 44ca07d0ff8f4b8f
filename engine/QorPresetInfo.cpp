/*
 * Fills a preset record from one device cell, taking the cell's preset and texts first, then its
 * bytes and the device's identification.
 */
#include "engine/QorPresetInfo.h"

#include "engine/device/QorDevice.h"

namespace qor
{
void QorPresetInfo::setFromCell (QorDevice& device, int cell)
{
    std::shared_ptr<QorPresetData> preset;
    {
        const juce::ScopedLock sl (device.deviceLock);
        if (cell >= 0 && cell < QorDevice::numCells)
        {
            preset = device.getCell (cell);
            name = preset != nullptr ? preset->name : juce::String();
            description = preset != nullptr ? preset->description : juce::String();
        }
        else
        {
            // Clears texts left from an earlier fill when the record is reused.
            name = {};
            description = {};
        }
    }

    const auto bytes = preset != nullptr ? preset->toRawData() : nullptr;

    deviceCodeA = device.deviceCodeA;
    deviceCodeB = device.deviceCodeB;
    deviceVersion = device.deviceVersion;
    cellIndex = cell;
    // The record gets its own copy of the bytes, or null without a preset.
    rawData = bytes != nullptr ? std::make_shared<QorRawPresetData> (bytes->data(), (size_t) bytes->size()) : nullptr;
}
} // namespace qor
