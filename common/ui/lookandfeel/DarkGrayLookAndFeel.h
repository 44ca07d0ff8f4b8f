#pragma once

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
/** The dark scheme: the base look with the dark palette. */
class DarkGrayLookAndFeel : public BaseLookAndFeel
{
public:
    DarkGrayLookAndFeel();

    void updateColourScheme() override;
    bool isDarkScheme() const override;
};
} // namespace cmn
