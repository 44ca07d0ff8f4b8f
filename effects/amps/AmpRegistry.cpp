/*
 * Ties amp classes to their type ids in the effect registry. One function makes a call per class,
 * passing the class as a template argument and its own kTypeId as the key. The headers are needed
 * in full, not as forward declarations, because kTypeId is read from inside each class.
 */
#include "effects/amps/AmpRegistry.h"

#include "effects/amps/QorAmpFourteen.h"
#include "effects/amps/QorAmpCstClean.h"
#include "effects/amps/QorAmpCstOverd.h"
#include "effects/amps/QorAmpFdDeluxe.h"
#include "effects/amps/QorAmpFdTwin.h"
#include "effects/amps/QorAmpFdBassman.h"
#include "effects/amps/QorAmpVxAC15.h"
#include "effects/amps/QorAmpVxAC15Tb.h"
#include "effects/amps/QorAmpVxAc30.h"
#include "effects/amps/QorAmpVxAc30Tb.h"
#include "effects/amps/QorAmpMsJTM45.h"
#include "effects/amps/QorAmpMsPlexi.h"
#include "effects/amps/QorAmpMsJCM800.h"
#include "effects/amps/QorAmpMsJCM900.h"
#include "effects/amps/QorAmpMsJCM2000.h"
#include "effects/amps/QorAmpMsJVM410.h"
#include "effects/amps/QorAmpMbRectifier.h"
#include "effects/amps/QorAmpSlo100.h"
#include "effects/amps/QorAmpBgEcstasy.h"
#include "effects/amps/QorAmpDzHerbert.h"
#include "effects/amps/QorAmpPvNum.h"
#include "effects/amps/QorAmpComet.h"
#include "effects/amps/QorAmpBogdan.h"
#include "effects/amps/QorAmpPantera.h"
#include "effects/amps/QorAmpFourteenBlue.h"
#include "effects/amps/QorAmpFourteenRed.h"
#include "effects/amps/QorAmpMegaBlackface.h"
#include "effects/model/QorEffectDspRegistry.h"

// The two amp heads.
#include "effects/amps/QorAmpModelsHead.h"
#include "effects/amps/QorBassSvt.h"

namespace qor
{
// Registers only the classes it names, and does so when it is called, not at program start, so it
// has to run before anything looks these ids up in the registry. A new amp needs its header
// included above and a line of its own here.
void registerAmpModels()
{
    // The id comes from the class that is being registered, so the two cannot drift apart in this
    // list. The compiler checks that each class has a kTypeId, but not that two classes have
    // different ones; a new id has to be compared with the existing ones by hand.
    QorEffectDspRegistry::add<QorAmpCstClean> (QorAmpCstClean::kTypeId);
    QorEffectDspRegistry::add<QorAmpCstOverd> (QorAmpCstOverd::kTypeId);
    QorEffectDspRegistry::add<QorAmpFdDeluxe> (QorAmpFdDeluxe::kTypeId);
    QorEffectDspRegistry::add<QorAmpFdTwin> (QorAmpFdTwin::kTypeId);
    QorEffectDspRegistry::add<QorAmpFdBassman> (QorAmpFdBassman::kTypeId);
    QorEffectDspRegistry::add<QorAmpVxAC15> (QorAmpVxAC15::kTypeId);
    QorEffectDspRegistry::add<QorAmpVxAC15Tb> (QorAmpVxAC15Tb::kTypeId);
    QorEffectDspRegistry::add<QorAmpVxAc30> (QorAmpVxAc30::kTypeId);
    QorEffectDspRegistry::add<QorAmpVxAc30Tb> (QorAmpVxAc30Tb::kTypeId);
    QorEffectDspRegistry::add<QorAmpMsJTM45> (QorAmpMsJTM45::kTypeId);
    QorEffectDspRegistry::add<QorAmpMsPlexi> (QorAmpMsPlexi::kTypeId);
    QorEffectDspRegistry::add<QorAmpMsJCM800> (QorAmpMsJCM800::kTypeId);
    QorEffectDspRegistry::add<QorAmpMsJCM900> (QorAmpMsJCM900::kTypeId);
    QorEffectDspRegistry::add<QorAmpMsJCM2000> (QorAmpMsJCM2000::kTypeId);
    QorEffectDspRegistry::add<QorAmpMsJVM410> (QorAmpMsJVM410::kTypeId);
    QorEffectDspRegistry::add<QorAmpMbRectifier> (QorAmpMbRectifier::kTypeId);
    QorEffectDspRegistry::add<QorAmpSlo100> (QorAmpSlo100::kTypeId);
    QorEffectDspRegistry::add<QorAmpBgEcstasy> (QorAmpBgEcstasy::kTypeId);
    QorEffectDspRegistry::add<QorAmpDzHerbert> (QorAmpDzHerbert::kTypeId);
    QorEffectDspRegistry::add<QorAmpPvNum> (QorAmpPvNum::kTypeId);
    QorEffectDspRegistry::add<QorAmpComet> (QorAmpComet::kTypeId);
    QorEffectDspRegistry::add<QorAmpBogdan> (QorAmpBogdan::kTypeId);
    QorEffectDspRegistry::add<QorAmpPantera> (QorAmpPantera::kTypeId);
    QorEffectDspRegistry::add<QorAmpFourteenBlue> (QorAmpFourteenBlue::kTypeId);
    QorEffectDspRegistry::add<QorAmpFourteenRed> (QorAmpFourteenRed::kTypeId);
    QorEffectDspRegistry::add<QorAmpMegaBlackface> (QorAmpMegaBlackface::kTypeId);
    // Comes last among the models although its header is included first; the order of the includes
    // has no bearing on the order of these calls.
    QorEffectDspRegistry::add<QorAmpFourteen> (QorAmpFourteen::kTypeId);

    // The two amp heads.
    QorEffectDspRegistry::add<QorAmpModelsHead> (QorAmpModelsHead::kTypeId);
    // Heads go through the same call as the models above, keyed by type id alone.
    QorEffectDspRegistry::add<QorBassSvt> (QorBassSvt::kTypeId);
}
} // namespace qor
