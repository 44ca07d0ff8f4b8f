#pragma once

#include "ui/params/QorEffectEditor.h"

namespace qor
{
/** The picture panel of the "Splitter": the two branches' bypass switches (parameters 0 and 3), their pan and level knobs and the width knob; no footswitch and no lamp, since a splitter is never switched off. [message] */
class QorSplitter2Editor : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    void createControls() override;
};
} // namespace qor
