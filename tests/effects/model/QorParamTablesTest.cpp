/*
 * Pins the defaults, ranges and step counts in the static parameter tables of the cabinets, the
 * impulse cabinet and the stomp box. Some checks read the records directly, others pass a table to
 * a ProbeModel and go through its conversion between steps and values, so both the data and its
 * reading are covered. In the cabinet tables record 0 is a corner frequency and band b, counted
 * from 0, fills records 1 + 3b to 3 + 3b with frequency, gain and Q.
 */
#include "effects/model/QorParamTables.h"
#include "tests/effects/model/ProbeModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace tables = qor::paramtables;
using qor::test::ProbeModel;

// Every id here must yield a table. The run has a gap at 0x115 and ends at 0x120, and the ids in
// the gap and just past the end must yield null.
const std::int32_t cabinetIds[] = { 0x114, 0x116, 0x117, 0x118, 0x119, 0x11A, 0x11B, 0x11C, 0x11D, 0x11E, 0x11F, 0x120 };

TEST (QorParamTables, CabinetModelStartsWithItsVoicing)
{
    // High-pass 248 Hz; bands 154 Hz +9 dB Q 1.8, 322 Hz +3.6 dB Q 0.8, 2947 Hz -2.2 dB Q 3,
    // 1046 Hz -5 dB Q 2.
    const float voicing[] = { 248, 154, 9, 1.8f, 322, 3.6f, 0.8f, 2947, -2.2f, 3, 1046, -5, 2 };
    ProbeModel model (44100.0, tables::cabAd120Vtx.data(), (int) tables::cabAd120Vtx.size());
    ASSERT_EQ (model.getParamCount(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (model.getValue (i), voicing[i]) << i;

    EXPECT_EQ (model.getParameterSteps (5), 216) << "(3.6 + 18) / 36 * 360";
    // The gain record states 370 values although its 36 dB range holds only 360 steps, so the top
    // step has to come from the range and not from the count.
    model.setParameterSteps (5, 360);
    EXPECT_FLOAT_EQ (model.getValue (5), 18.0f) << "the last step is 360 whatever the stored count";
    EXPECT_EQ (model.getParameterSteps (5), 360);
}

TEST (QorParamTables, FiveCabinetsLeaveBandsThreeAndFourFlat)
{
    for (const auto* table : { &tables::cabBlack2X12, &tables::cabTweed1X12, &tables::cabTweed4X10, &tables::cabVoxAc15,
                               &tables::cabVoxAc30 })
    {
        ProbeModel model (44100.0, table->data(), (int) table->size());
        for (int band : { 2, 3 })
        {
            // Band 2 sits in records 7 to 9 and band 3 in records 10 to 12; a gain of 0 dB is what
            // makes them flat.
            EXPECT_EQ (model.getValue (1 + 3 * band), 1000.0f);
            EXPECT_EQ (model.getValue (2 + 3 * band), 0.0f);
            EXPECT_EQ (model.getValue (3 + 3 * band), 0.1f);
            EXPECT_EQ ((*table)[(size_t) (3 + 3 * band)].min, 0.1f) << "the range admits that Q";
        }
    }
}

TEST (QorParamTables, CabinetRecordsShareTheLayout)
{
    for (auto id : cabinetIds)
    {
        const auto* table = tables::cabinetTableFor (id);
        ASSERT_NE (table, nullptr) << id;
        const bool withUnits = id == 0x118;
        for (size_t r = 0; r < table->size(); ++r)
        {
            const auto& d = (*table)[r];
            SCOPED_TRACE (juce::String::toHexString (id) + " record " + juce::String ((int) r));
            EXPECT_TRUE (d.name.isEmpty());
            EXPECT_EQ (d.flags, (std::array<std::uint8_t, 3> {}));
            EXPECT_GE (d.defaultValue, d.min);
            EXPECT_LE (d.defaultValue, d.max);
            // Record 6, for example, gives (6 - 1) % 3 + 1 = 3, the Q of the second band.
            const int role = r == 0 ? 0 : (int) ((r - 1) % 3) + 1;  // 0 corner, 1 freq, 2 gain, 3 Q
            const char* expectedText = ! withUnits ? "" : role <= 1 ? "Hz" : role == 2 ? "dB" : "";
            EXPECT_EQ (d.text, juce::String (expectedText));
            if (role == 2)
            {
                EXPECT_EQ (d.kind, qor::ParamKind::SignedGain);
                EXPECT_EQ (d.valueCount, 370.0f);
                // Rounded because a float step such as 0.1 need not divide the range to exactly
                // 360.
                EXPECT_EQ (std::nearbyint ((d.max - d.min) / d.step), 360.0f);
            }
            else
            {
                // Every other record counts its range: (max - min) / step + 1.
                EXPECT_EQ (d.kind, role == 3 ? qor::ParamKind::Plain : qor::ParamKind::FrequencyHz);
                EXPECT_EQ (d.valueCount, std::nearbyint ((d.max - d.min) / d.step) + 1.0f);
            }
        }
        const bool lowFirstBand = id == 0x118 || id == 0x119 || id == 0x11B || id == 0x11E;
        EXPECT_EQ ((*table)[1].min, lowFirstBand ? 10.0f : 100.0f) << id;
    }
    EXPECT_EQ (tables::cabinetTableFor (0x115), nullptr);
    EXPECT_EQ (tables::cabinetTableFor (0x121), nullptr);
}

TEST (QorParamTables, ImpulseCabinetVolumeStepsAreDecibels)
{
    const auto& t = tables::irCabinet;
    const char* names[] = { "Model", "Mic_Pos", "Mic_Dist", "loCut", "hiCut", "Mix", "Volume" };
    for (size_t i = 0; i < t.size(); ++i)
    {
        EXPECT_EQ (t[i].name, juce::String (names[i]));
        EXPECT_EQ (t[i].flags[0], 1);
        // This equation holds only for a step of 1, so each step moves the value by one unit.
        EXPECT_EQ (t[i].valueCount, t[i].max - t[i].min + 1.0f);
    }
    ProbeModel model (44100.0, t.data(), (int) t.size());
    EXPECT_EQ (model.getValue (4), 39.0f);
    EXPECT_EQ (model.getValue (5), 100.0f);
    model.setParameterSteps (6, 20);
    // The range starts at -20, so step 20 lands on -20 + 20 = 0 and step 0 on -20 itself.
    EXPECT_EQ (model.getValue (6), 0.0f);
    model.setParameterSteps (6, 0);
    EXPECT_EQ (model.getValue (6), -20.0f);
}

TEST (QorParamTables, StompBoxLevelsStartInTenths)
{
    const auto& t = tables::stompBox;
    ProbeModel model (44100.0, t.data(), (int) t.size());
    ASSERT_EQ (model.getParamCount(), 21);
    // The stored number is in tenths, so -240 stands for -24 once scaled by 0.1.
    EXPECT_EQ (model.getValue (13), -240.0f);
    EXPECT_EQ (model.getValue (13) * 0.1f, -24.0f);
    EXPECT_EQ (model.getValue (18), 3.0f);
    EXPECT_EQ (model.getValue (2), 50.0f);
    EXPECT_EQ (model.getValue (19), 20000.0f);
    EXPECT_EQ (model.getParameterSteps (11), 70) << "80 Hz is step 70 above 10 Hz";
    for (size_t i = 0; i < t.size(); ++i)
    {
        EXPECT_EQ (t[i].name, juce::String());
        EXPECT_EQ (t[i].flags[0], (i == 15 || i == 17 || i == 18 || i == 20) ? 0 : 1) << i;
    }
}
} // namespace
