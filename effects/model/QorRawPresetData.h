#pragma once

#include <juce_core/juce_core.h>

namespace qor
{
/** The bytes of one serialised preset, exactly as long as the writer produced them. Made by the
    preset writer or a container reader, shared by pointer and never changed afterwards. */
class QorRawPresetData : public juce::Array<unsigned char, juce::DummyCriticalSection, 0>
{
public:
    QorRawPresetData() = default;
    QorRawPresetData (const void* data, size_t numBytes)
    {
        addArray (static_cast<const unsigned char*> (data), static_cast<int> (numBytes));
    }
    virtual ~QorRawPresetData() = default;
};
} // namespace qor
