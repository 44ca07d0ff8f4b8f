#pragma once

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
/** The light scheme with blue-grey hover and pressed fills. */
class StandardLookAndFeel : public BaseLookAndFeel
{
public:
    StandardLookAndFeel();

    void updateColourScheme() override;
};
} // namespace cmn
