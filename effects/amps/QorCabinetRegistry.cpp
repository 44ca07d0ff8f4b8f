/*
 * Ties the type ids of the cabinet effects to their classes in the effect registry. The list is
 * written out by hand, so a new cabinet class needs both its include and its own line here. It
 * keeps no state itself; the registry holds the result.
 */
#include "effects/amps/QorCabinetRegistry.h"

#include "effects/amps/QorCabAd120Vtx.h"
#include "effects/amps/QorCabBlack2X10.h"
#include "effects/amps/QorCabBlack2X12.h"
#include "effects/amps/QorCabTweed1X12.h"
#include "effects/amps/QorCabTweed1X8.h"
#include "effects/amps/QorCabTweed4X10.h"
#include "effects/amps/QorCabUkH304X12.h"
#include "effects/amps/QorCabUkT754X12.h"
#include "effects/amps/QorCabUsV304X12.h"
#include "effects/amps/QorCabVoxAc15.h"
#include "effects/amps/QorCabVoxAc30.h"
#include "effects/amps/QorCabVoxAd412.h"
#include "effects/amps/QorCabSim.h"
#include "effects/amps/QorImpulseResponse.h"
#include "effects/amps/QorIrCabBassMono.h"
#include "effects/amps/QorIrCabGuitarMono.h"
#include "effects/amps/QorIrCabGuitarMonoEx.h"
#include "effects/amps/QorIrLoaderMono.h"
#include "effects/model/QorEffectDspRegistry.h"

namespace qor
{
void registerCabinetModels()
{
    // The class and the id are given separately on each line, so a copied line must have both
    // changed, or an id would stand for the wrong class.
    QorEffectDspRegistry::add<QorCabAd120Vtx> (QorCabAd120Vtx::kTypeId);
    QorEffectDspRegistry::add<QorCabBlack2X10> (QorCabBlack2X10::kTypeId);
    QorEffectDspRegistry::add<QorCabBlack2X12> (QorCabBlack2X12::kTypeId);
    QorEffectDspRegistry::add<QorCabTweed1X8> (QorCabTweed1X8::kTypeId);
    QorEffectDspRegistry::add<QorCabTweed1X12> (QorCabTweed1X12::kTypeId);
    QorEffectDspRegistry::add<QorCabTweed4X10> (QorCabTweed4X10::kTypeId);
    QorEffectDspRegistry::add<QorCabUkH304X12> (QorCabUkH304X12::kTypeId);
    QorEffectDspRegistry::add<QorCabUkT754X12> (QorCabUkT754X12::kTypeId);
    QorEffectDspRegistry::add<QorCabUsV304X12> (QorCabUsV304X12::kTypeId);
    QorEffectDspRegistry::add<QorCabVoxAc15> (QorCabVoxAc15::kTypeId);
    QorEffectDspRegistry::add<QorCabVoxAc30> (QorCabVoxAc30::kTypeId);
    QorEffectDspRegistry::add<QorCabVoxAd412> (QorCabVoxAd412::kTypeId);
    // The simulator is registered beside the filter models it hosts, under an id of its own.
    QorEffectDspRegistry::add<QorCabSim> (QorCabSim::kTypeId);
    // Only concrete cabinets are listed: their shared bases have protected constructors and one
    // common baseTypeId, which could not tell them apart.
    QorEffectDspRegistry::add<QorIrCabGuitarMono> (QorIrCabGuitarMono::kTypeId);
    QorEffectDspRegistry::add<QorIrCabBassMono> (QorIrCabBassMono::kTypeId);
    QorEffectDspRegistry::add<QorIrCabGuitarMonoEx> (QorIrCabGuitarMonoEx::kTypeId);
    QorEffectDspRegistry::add<QorImpulseResponse> (QorImpulseResponse::kTypeId);
    QorEffectDspRegistry::add<QorIrLoaderMono> (QorIrLoaderMono::kTypeId);
}
} // namespace qor
