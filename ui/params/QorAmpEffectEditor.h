#pragma once

#include "ui/params/QorEffectEditor.h"

namespace qor
{
/** What the amplifier heads' panels share: one knob editor per parameter of the amplifier, in the
    effect's order. The panels place seven of them in a row, left to right over the parameters 0,
    4, 3, 2, 6, 1, 7 ("Gain", "Bass", "Middle", "Treble", "Presence", "Master", "Level (dB)"),
    the amplifier's own order; "Output" (5) and a channel parameter have no picture and so no
    size. [message] */
class QorAmpEffectEditor : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;

    void createControls() override;
};
} // namespace qor
