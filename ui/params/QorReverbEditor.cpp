#include "ui/params/QorReverbEditor.h"

#include "effects/model/QorEffectInfo.h"
#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorReverbEditor::getBackgroundFor (std::int32_t typeId) noexcept
{
    // The reverbs' ids step by 0x10000 from 0x300000; the ids between them are not reverbs the
    // catalogue offers and share the default face.
    static constexpr int faces[] { 1276, 1265, 1266, 1267, 1265, 1269, 1273, 1275 };
    constexpr int defaultFace = 1265;
    if ((typeId & 0xffff) != 0)
        return defaultFace;
    const std::int64_t k = ((std::int64_t) typeId - 0x300000) >> 16;
    return k >= 0 && k < (std::int64_t) std::size (faces) ? faces[k] : defaultFace;
}

int QorReverbEditor::getBackgroundImage()
{
    return getBackgroundFor (effect != nullptr ? effect->typeId : 0);
}

std::unique_ptr<QorControlImageStrip> QorReverbEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorReverbEditor", controlId);
}

void QorReverbEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
