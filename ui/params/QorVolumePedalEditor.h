#pragma once

#include "ui/params/QorEffectEditor.h"

namespace qor
{
/** The picture panel of the "Volume" pedal: its treadle and pan knob. [message] */
class QorVolumePedalEditor : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    void createControls() override;
};
} // namespace qor
