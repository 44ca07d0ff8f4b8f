#pragma once

#include "ui/params/QorEffectEditor.h"

namespace qor
{
/** The picture panel of the "Metal DS" pedal: distortion, the three bands and level. [message] */
class QorMetalDistEditor : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    void createControls() override;
};
} // namespace qor
