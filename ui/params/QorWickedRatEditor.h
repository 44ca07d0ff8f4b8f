#pragma once

#include "ui/params/QorEffectEditor.h"

namespace qor
{
/** The picture panel of the "WickedRat" pedal: drive, tone and level. [message] */
class QorWickedRatEditor : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    void createControls() override;
};
} // namespace qor
