#pragma once

#include "ui/params/QorEffectEditor.h"

namespace qor
{
/** The picture panel of the "Booster" pedal: its one knob. [message] */
class QorGainEditor : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    void createControls() override;
};
} // namespace qor
