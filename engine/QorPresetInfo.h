#pragma once

#include "effects/model/QorRawPresetData.h"

#include <memory>
#include <vector>

namespace qor
{
class QorDevice;

/** One preset as it travels in a preset container: the identification of the device that made
    it, the cell it belongs to and its serialised bytes. Shared by pointer; the bytes are never
    changed after they are set. */
class QorPresetInfo
{
public:
    virtual ~QorPresetInfo() = default;

    /** Version number a record made in memory reports (it is never written). */
    static constexpr int defaultVersion = 343;

    /** Fills the record from a device cell: identification, name, description and a copy of the
        preset's bytes, each read under the device lock; a cell outside the device gives empty
        texts and no bytes. The version is left as it is. */
    void setFromCell (QorDevice& device, int cell);

    int deviceCodeA = 0;
    int version = defaultVersion; // the version number of the file the record was read from
    int deviceCodeB = 0;
    juce::String deviceVersion;
    int cellIndex = 0;
    juce::String name;        // filled from a cell, not part of the file
    juce::String description; // as name
    std::shared_ptr<QorRawPresetData> rawData;
};

using QorPresetInfoList = std::vector<std::shared_ptr<QorPresetInfo>>;

} // namespace qor
