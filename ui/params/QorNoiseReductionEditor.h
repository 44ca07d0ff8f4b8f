#pragma once

#include "ui/params/QorEffectEditor.h"

namespace qor
{
/** The picture panel of the "Noise Reducer" pedal: its sensitivity knob and the "Mode" switch (parameter 1). [message] */
class QorNoiseReductionEditor : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    void createControls() override;
};
} // namespace qor
