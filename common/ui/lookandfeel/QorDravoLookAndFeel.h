#pragma once

#include "common/ui/lookandfeel/QorLookAndFeel.h"

namespace qor
{
/** The product's look: the dark scheme with warm accents and blue-grey panels. The application
    object holds it and makes it the default look-and-feel. */
class QorDravoLookAndFeel : public QorLookAndFeel
{
public:
    QorDravoLookAndFeel();

    void updateColourScheme() override;
};
} // namespace qor
