// Stored input and output gains: only what the gain controls can reach is used.
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qor;

namespace
{
// The highest gain accepted, about 1.9953.
const float plusSixDb = std::pow (10.0f, 6.0f / 20.0f);

// One stored text and the gain a manager should make of it. The name becomes part of the test's
// name, so it has to consist of letters and digits.
struct StoredGainCase
{
    const char* name;
    juce::String stored;
    float expected;
};

// Out of range means unity, not the nearest limit: 2.5 gives 1.0 and not 1.9953, and -0.5 gives
// 1.0 and not 0. Both limits themselves are kept.
std::vector<StoredGainCase> storedGainCases()
{
    return {
        { "NotANumber", "nan", 1.0f },
        { "Infinite", "inf", 1.0f },
        { "NegativeInfinite", "-inf", 1.0f },
        { "Huge", "1e30", 1.0f },
        { "TwentyMegabyteNumber", juce::String::repeatedString ("9", 20 * 1024 * 1024), 1.0f },
        { "Negative", "-0.5", 1.0f },
        { "AboveSixDecibels", "2.5", 1.0f },
        { "Text", "loud", 0.0f }, // not a number at all reads as 0, which is in range: muted
        { "Half", "0.5", 0.5f },
        { "Muted", "0", 0.0f },
        { "SixDecibels", juce::String ((double) plusSixDb, 8), plusSixDb },
    };
}

class StoredGain : public ::testing::TestWithParam<StoredGainCase>
{
protected:
    test::TempSettings settings;
    QorMidiCtrlManager midi;
};

TEST_P (StoredGain, OutsideZeroToSixDecibelsReadsAsUnityAndIsNotWrittenBack)
{
    const auto& c = GetParam();
    // Stored before the manager exists, because the gains are read when it is constructed.
    settings.get().setValue ("qor.audio.input.gain", c.stored);
    settings.get().setValue ("qor.audio.output.gain", c.stored);
    {
        // The inner block ends the manager's life, so the settings read afterwards hold its final
        // values.
        QorDeviceManager manager (&settings.get(), &midi);
        EXPECT_NEAR (manager.getInputGain(), c.expected, 1.0e-6f);
        EXPECT_NEAR (manager.getOutputGain(), c.expected, 1.0e-6f);
        test::flushMessages();
    }

    // What the manager wrote at the end is what it used: a restart reads the same sound value.
    for (const auto* key : { "qor.audio.input.gain", "qor.audio.output.gain" })
    {
        // The fallback of -1 matches no expected gain, so a missing key fails the comparison.
        const auto written = settings.get().getDoubleValue (key, -1.0);
        EXPECT_TRUE (std::isfinite (written)) << key;
        // For the upper limit 1.99526 is written, about 0.000002 off: inside this tolerance but
        // outside the tighter one used for the getters.
        EXPECT_NEAR (written, c.expected, 1.0e-5) << key; // written with six significant digits
    }
}

INSTANTIATE_TEST_SUITE_P (Values, StoredGain, ::testing::ValuesIn (storedGainCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (StoredGainSetters, NonFiniteValuesAreRefusedWithoutNotice)
{
    test::TempSettings settings;
    QorMidiCtrlManager midi;
    test::RecordingListener listener;
    QorDeviceManager manager (&settings.get(), &midi);
    manager.setInputGain (0.5f, false);
    manager.setOutputGain (0.25f);
    test::flushMessages();
    // Added only after the valid gains have been set and flushed, so the record starts empty and
    // any entry must come from a refused value.
    manager.addListener (&listener);

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        manager.setInputGain (bad, true);
        manager.setOutputGain (bad);
    }
    test::flushMessages();
    // The earlier gains stay in force; a refused value does not reset them to unity as a bad
    // stored one does.
    EXPECT_EQ (manager.getInputGain(), 0.5f);
    EXPECT_EQ (manager.getOutputGain(), 0.25f);
    EXPECT_TRUE (listener.inputGains.empty());
    EXPECT_TRUE (listener.outputGains.empty());
    manager.removeListener (&listener);
}
} // namespace
