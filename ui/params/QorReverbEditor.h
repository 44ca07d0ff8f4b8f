#pragma once

#include "ui/params/QorEffectEditor.h"

namespace qor
{
/** The one rack-unit panel of the seven reverbs: five knobs, and a face of each reverb's own,
    chosen by the effect's type id. [message] */
class QorReverbEditor : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;

    /** The face of the reverb's type id: "Spring Rvb" 1276, "Canyon Rvb" 1266, "Chamber Rvb"
        1267, "Hall Rvb" 1269, "Plate Rvb" 1273, "Room Rvb" 1275; "Arena Rvb" and any other id
        1265. */
    static int getBackgroundFor (std::int32_t typeId) noexcept;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    void createControls() override;
};
} // namespace qor
