/*
 * Maps effect type ids to functions that build their picture panels. The shared registry fills
 * itself on first use; make then looks up the effect's id and calls the stored maker, leaving init
 * to the caller. Ids are matched exactly, so a related id without its own entry gets no panel.
 */
#include "ui/params/QorEffectEditorRegistry.h"

#include "effects/model/QorEffectInfo.h"
#include "ui/params/QorAmpEffectEditor.h"
#include "ui/params/QorAmpBogdanAmpEditor.h"
#include "ui/params/QorAmpCometAmpEditor.h"
#include "ui/params/QorAmpPanteraAmpEditor.h"
#include "ui/params/QorBiChorusEditor.h"
#include "ui/params/QorCompressorEditor.h"
#include "ui/params/QorDriveTubeOdEditor.h"
#include "ui/params/QorEdgeDriveEditor.h"
#include "ui/params/QorFourteenAmpEditor.h"
#include "ui/params/QorGainEditor.h"
#include "ui/params/QorGraphEqGuitarEditor.h"
#include "ui/params/QorImpulseResponseEditor.h"
#include "ui/params/QorIrCabGuitarMonoEditor.h"
#include "ui/params/QorIrCabGuitarMonoExEditor.h"
#include "ui/params/QorJcCleanAmpEditor.h"
#include "ui/params/QorMegaBlackfaceAmpEditor.h"
#include "ui/params/QorMetalDistEditor.h"
#include "ui/params/QorModDelayEditor.h"
#include "ui/params/QorNoiseReductionEditor.h"
#include "ui/params/QorPhaserEditor.h"
#include "ui/params/QorPvNumAmpEditor.h"
#include "ui/params/QorReverbEditor.h"
#include "ui/params/QorSplitter2Editor.h"
#include "ui/params/QorVolumePedalEditor.h"
#include "ui/params/QorWickedRatEditor.h"
#include "ui/params/QorZadavuzEditor.h"
#include "ui/params/QorZulusDriveEditor.h"

namespace qor
{
namespace
{
// Turns a panel class into a maker. The class must derive from QorEffectEditor and be
// constructible from owner and effect; the lambda's stated return type converts the new object to
// a base pointer, as Maker requires.
template <typename Panel>
QorEffectEditorRegistry::Maker makerOf()
{
    return [] (QorEffectEditorOwner& owner, const std::shared_ptr<QorEffectInfo>& effect) -> std::shared_ptr<QorEffectEditor> {
        return std::make_shared<Panel> (owner, effect);
    };
}
} // namespace

QorEffectEditorRegistry& QorEffectEditorRegistry::getInstance()
{
    // A function-local static is initialised once, even when threads race for it. The lambda fills
    // a local registry first, so no caller sees a half-filled one.
    static QorEffectEditorRegistry registry = [] {
        QorEffectEditorRegistry r;
        registerBuiltInPanels (r);
        return r;
    }();
    return registry;
}

void QorEffectEditorRegistry::add (QorEffectTypeId typeId, Maker maker)
{
    // An empty function is never stored. make calls whatever it finds without testing it, and
    // calling an empty std::function throws.
    if (maker)
        makers[typeId] = std::move (maker);
    else
        makers.erase (typeId);
}

bool QorEffectEditorRegistry::contains (QorEffectTypeId typeId) const
{
    return makers.count (typeId) != 0;
}

std::shared_ptr<QorEffectEditor> QorEffectEditorRegistry::make (QorEffectEditorOwner& owner,
                                                                const std::shared_ptr<QorEffectInfo>& effect) const
{
    // Comes first, since the lookup reads the type id from the effect.
    if (effect == nullptr)
        return nullptr;
    // Uses find, as operator[] would insert an empty maker for an unknown id and does not work on
    // a const map.
    const auto found = makers.find (effect->typeId);
    return found != makers.end() ? found->second (owner, effect) : nullptr;
}

// Works on the registry passed in and must not call getInstance, which runs this method while its
// static is still being initialised. An id added twice keeps the later maker.
void QorEffectEditorRegistry::registerBuiltInPanels (QorEffectEditorRegistry& r)
{
    r.add (0x010000, makerOf<QorGraphEqGuitarEditor>());
    r.add (0x020000, makerOf<QorNoiseReductionEditor>());
    r.add (0x030000, makerOf<QorGainEditor>());
    r.add (0x050000, makerOf<QorCompressorEditor>());
    r.add (0x070000, makerOf<QorVolumePedalEditor>());
    r.add (0x0B0200, makerOf<QorDriveTubeOdEditor>());
    r.add (0x0B0C00, makerOf<QorEdgeDriveEditor>());
    r.add (0x0B0D00, makerOf<QorZadavuzEditor>());
    r.add (0x0B0E00, makerOf<QorWickedRatEditor>());
    r.add (0x0B0F00, makerOf<QorZulusDriveEditor>());
    r.add (0x0C0000, makerOf<QorMetalDistEditor>());
    r.add (0x0D0100, makerOf<QorJcCleanAmpEditor>());
    r.add (0x0E0200, makerOf<QorPvNumAmpEditor>());
    r.add (0x0E0300, makerOf<QorAmpCometAmpEditor>());
    r.add (0x0E0400, makerOf<QorAmpBogdanAmpEditor>());
    r.add (0x0E0500, makerOf<QorAmpPanteraAmpEditor>());
    r.add (0x0E0800, makerOf<QorFourteenAmpEditor>());
    r.add (0x0E0C00, makerOf<QorMegaBlackfaceAmpEditor>());
    r.add (0x270000, makerOf<QorModDelayEditor>());
    // Each id needs its own entry although the class is the same; 0x310000, for example, is not
    // listed and so gets no panel from here.
    for (const QorEffectTypeId reverb : { 0x300000, 0x320000, 0x330000, 0x350000, 0x360000, 0x370000, 0x3A0000 })
        r.add (reverb, makerOf<QorReverbEditor>());
    r.add (0x500600, makerOf<QorSplitter2Editor>());
    // The panels that pick their main setting from a list shown on a small screen.
    r.add (0x3E0000, makerOf<QorImpulseResponseEditor>());
    // This id and the next differ only in their lower digits, yet they are separate keys with
    // separate panel classes.
    r.add (0x120000, makerOf<QorIrCabGuitarMonoEditor>());
    r.add (0x120100, makerOf<QorIrCabGuitarMonoExEditor>());
    r.add (0x1B0000, makerOf<QorBiChorusEditor>());
    r.add (0x160000, makerOf<QorPhaserEditor>());
}
} // namespace qor
