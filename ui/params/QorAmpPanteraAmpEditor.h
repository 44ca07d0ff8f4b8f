#pragma once

#include "ui/params/QorAmpEffectEditor.h"

namespace qor
{
/** The picture panel of the amplifier head "Pantera" (no lamp): its seven knobs, left to right over the parameters 0, 4, 3, 2, 6, 1, 7; the hidden "Output" (5) has an editor without picture. [message] */
class QorAmpPanteraAmpEditor : public QorAmpEffectEditor
{
public:
    using QorAmpEffectEditor::QorAmpEffectEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
};
} // namespace qor
