#pragma once

#include "transport/recorder/BaseRecorderHistory.h"

#include <juce_data_structures/juce_data_structures.h>

namespace qor
{
/** The recording history, kept as the XML value "rec_history" of the recorder's properties
    file (owned by the recorder, which outlives the history). A history still modified when it
    goes is saved first. [message] */
class QorRecordingHistory : public cmn::BaseRecorderHistory
{
public:
    static constexpr const char* historyKey = "rec_history";

    explicit QorRecordingHistory (juce::PropertiesFile* properties);
    ~QorRecordingHistory() override;

    bool load() override;
    bool save() override;

private:
    juce::PropertiesFile* properties;
};
} // namespace qor
