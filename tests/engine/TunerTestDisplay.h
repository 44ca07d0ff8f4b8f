#pragma once

#include "common/tuner/TunerInterface.h"

#include <vector>

namespace qor::test
{
/** A tuner display for engine tests: records every reading it is shown. */
class TunerTestDisplay : public cmn::TunerInterface
{
public:
    struct Shown
    {
        float level;
        int note;
        int cents;
    };

    void setNote (float levelDb, int note, int cents) override { shown.push_back ({ levelDb, note, cents }); }
    bool shouldMuteOutput() override { return mute; }
    float getReferenceFrequency() override { return reference; }

    std::vector<Shown> shown;
    bool mute = false;
    float reference = 440.0f;
};
} // namespace qor::test
