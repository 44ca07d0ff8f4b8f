#include "engine/device/QorDevice.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace qor;

namespace
{
using Navigation = QorDevice::Navigation;

const char* navigationName (Navigation command)
{
    switch (command)
    {
        case Navigation::NextBank:    return "NextBank";
        case Navigation::PrevBank:    return "PrevBank";
        case Navigation::NextPreset:  return "NextPreset";
        case Navigation::PrevPreset:  return "PrevPreset";
        case Navigation::BankPresetA: return "BankPresetA";
        case Navigation::BankPresetB: return "BankPresetB";
        case Navigation::BankPresetC: return "BankPresetC";
        case Navigation::BankPresetD: return "BankPresetD";
    }
    return "?";
}

struct NavigationCase
{
    Navigation command;
    int current;
    int target; // -1: the command goes nowhere

    friend std::ostream& operator<< (std::ostream& out, const NavigationCase& c)
    {
        return out << navigationName (c.command) << " from " << c.current << " -> " << c.target;
    }
};

class DeviceNavigation : public testing::TestWithParam<NavigationCase>
{
};

TEST_P (DeviceNavigation, GoesToTheCellOfTheRule)
{
    const auto& c = GetParam();
    EXPECT_EQ (QorDevice::getNavigationTarget (c.command, c.current), c.target);
}

// The first cell, both edges of the first and the last bank, the last user cell and the scratch
// cell 128, for every command. Bank presets from the scratch cell would name 128 to 131, which are
// no user cells: they go nowhere, as does a bank preset naming the current cell.
const NavigationCase navigationCases[] {
    // first cell
    { Navigation::NextBank, 0, 4 },       { Navigation::PrevBank, 0, -1 },
    { Navigation::NextPreset, 0, 1 },     { Navigation::PrevPreset, 0, -1 },
    { Navigation::BankPresetA, 0, -1 },   { Navigation::BankPresetB, 0, 1 },
    { Navigation::BankPresetC, 0, 2 },    { Navigation::BankPresetD, 0, 3 },
    // last cell of the first bank, first cell of the second
    { Navigation::NextBank, 3, 4 },       { Navigation::PrevBank, 3, -1 },
    { Navigation::NextPreset, 3, 4 },     { Navigation::PrevPreset, 3, 2 },
    { Navigation::BankPresetA, 3, 0 },    { Navigation::BankPresetD, 3, -1 },
    { Navigation::NextBank, 4, 8 },       { Navigation::PrevBank, 4, 0 },
    { Navigation::NextPreset, 4, 5 },     { Navigation::PrevPreset, 4, 3 },
    { Navigation::BankPresetA, 4, -1 },   { Navigation::BankPresetD, 4, 7 },
    // inside a bank
    { Navigation::PrevBank, 6, 0 },       { Navigation::NextBank, 6, 8 },
    { Navigation::BankPresetC, 13, 14 },  { Navigation::BankPresetC, 14, -1 },
    // last cell of the second-last bank, first cell of the last bank
    { Navigation::NextBank, 123, 124 },   { Navigation::PrevBank, 123, 116 },
    { Navigation::NextPreset, 123, 124 }, { Navigation::PrevPreset, 123, 122 },
    { Navigation::NextBank, 124, -1 },    { Navigation::PrevBank, 124, 120 },
    { Navigation::NextPreset, 124, 125 }, { Navigation::PrevPreset, 124, 123 },
    { Navigation::BankPresetA, 124, -1 }, { Navigation::BankPresetD, 124, 127 },
    // last user cell
    { Navigation::NextBank, 127, -1 },    { Navigation::PrevBank, 127, 120 },
    { Navigation::NextPreset, 127, -1 },  { Navigation::PrevPreset, 127, 126 },
    { Navigation::BankPresetA, 127, 124 }, { Navigation::BankPresetB, 127, 125 },
    { Navigation::BankPresetC, 127, 126 }, { Navigation::BankPresetD, 127, -1 },
    // the scratch cell: only the moves down reach the user cells
    { Navigation::NextBank, 128, -1 },    { Navigation::PrevBank, 128, 124 },
    { Navigation::NextPreset, 128, -1 },  { Navigation::PrevPreset, 128, 127 },
    { Navigation::BankPresetA, 128, -1 }, { Navigation::BankPresetB, 128, -1 },
    { Navigation::BankPresetC, 128, -1 }, { Navigation::BankPresetD, 128, -1 },
    // no cell selected, or a number that is no cell
    { Navigation::NextBank, -1, -1 },     { Navigation::NextPreset, -1, -1 },
    { Navigation::BankPresetA, -1, -1 },  { Navigation::PrevBank, 129, -1 },
    { Navigation::PrevPreset, 129, -1 },
};

INSTANTIATE_TEST_SUITE_P (EveryCommandAtTheEdges, DeviceNavigation, testing::ValuesIn (navigationCases));
} // namespace
