#pragma once

#include "common/ui/lookandfeel/DarkGrayLookAndFeel.h"

namespace qor
{
/** The application's dark look; the product look refines its palette. */
class QorLookAndFeel : public cmn::DarkGrayLookAndFeel
{
public:
    QorLookAndFeel() = default;

    void updateColourScheme() override;
};
} // namespace qor
