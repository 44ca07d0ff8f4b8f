/*
 * Copies, compares and resets effect records and applies controller values to them. A copy is
 * deep: it gets its own parameters, nested branch effects and bindings, but keeps a link to the
 * prototype it came from. Controller bindings live in two lists, each guarded by its own lock, and
 * flags on the parameters or on the effect's on/off state record what is bound. Adding or removing
 * a binding updates list and flag together under that lock, and applying a value searches the list
 * under it too.
 */
#include "effects/model/QorEffectInfo.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
// Both locks are held for the whole comparison so that neither list can change halfway. The locks
// are re-entrant, so an effect can be compared with itself. Order counts: the same bindings in
// another sequence are not equal.
bool sameBindings (const juce::Array<QorCtrlBinding>& a, const juce::CriticalSection& lockA,
                   const juce::Array<QorCtrlBinding>& b, const juce::CriticalSection& lockB)
{
    const juce::ScopedLock own (lockA);
    const juce::ScopedLock other (lockB);
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (! (a.getReference (i) == b.getReference (i)))
            return false;
    return true;
}

// Only the source is locked, so dest must belong to an object that no other thread can reach yet,
// as the fresh copy in clone does.
void copyBindings (juce::Array<QorCtrlBinding>& dest, const juce::Array<QorCtrlBinding>& source,
                   const juce::CriticalSection& sourceLock)
{
    const juce::ScopedLock sl (sourceLock);
    dest.clearQuick();
    dest.addArray (source);
}
} // namespace

std::shared_ptr<QorEffectInfo> QorEffectInfo::clone (const QorEffectInfo& source)
{
    auto copy = std::make_shared<QorEffectInfo>();
    copy->group = source.group;
    // A clone of a clone points to the first prototype, not to the effect it was copied from, so
    // the link is never more than one step long. A source without a prototype becomes the
    // prototype itself.
    copy->prototype = source.prototype != nullptr ? source.prototype : const_cast<QorEffectInfo*> (&source);
    copy->externalIndex = source.externalIndex;
    copy->typeId = source.typeId;
    copy->alwaysOn = source.alwaysOn;
    copy->version = source.version;
    copy->name = source.name;
    copy->description = source.description;
    copy->extraText = source.extraText;
    copy->rank = juce::jlimit<std::int32_t> (0, maxRank, source.rank);
    copy->on = source.isOn() ? 1.0f : 0.0f;
    copy->onOffBoundByList1 = source.onOffBoundByList1;
    copy->onOffBoundByList2 = source.onOffBoundByList2;
    copy->genericPanel = source.genericPanel;
    copy->dspLoad = source.dspLoad;
    copy->stereo = source.stereo;
    copy->instrument = source.instrument;
    copy->flags = source.flags;
    copy->fileVersion = source.fileVersion;
    copy->fileName = source.fileName;
    copy->attachment = source.attachment;
    copy->extraFlag1 = source.extraFlag1;
    copy->extraFlag2 = source.extraFlag2;

    copy->parameters.reserve (source.parameters.size());
    for (const auto& param : source.parameters)
    {
        // An empty parameter is replaced by a default one instead of being skipped, because
        // bindings address parameters by position. The owner must be set anew, since the copied
        // parameter belongs to the new effect.
        auto p = param != nullptr ? std::make_shared<QorParamInfo> (*param) : std::make_shared<QorParamInfo>();
        p->owner = copy.get();
        copy->parameters.push_back (std::move (p));
    }

    copy->branchCount = source.getNumBranches();
    // Branch effects are cloned recursively, so nested splitters are copied to any depth. Empty
    // items are dropped here.
    for (int b = 0; b < copy->branchCount; ++b)
        for (const auto& item : source.branches[(size_t) b])
            if (item != nullptr)
                copy->branches[(size_t) b].add (clone (*item));

    copyBindings (copy->ctrlBindings1, source.ctrlBindings1, source.ctrlLock1);
    copyBindings (copy->ctrlBindings2, source.ctrlBindings2, source.ctrlLock2);
    return copy;
}

// Compares type, on state, parameters, branches and bindings; name, rank and other descriptive
// fields do not count. Parameter values are compared after rounding, so a difference that rounding
// removes is no difference.
bool QorEffectInfo::isSameAs (const std::shared_ptr<QorEffectInfo>& other) const
{
    if (other == nullptr)
        return false;
    if (typeId != other->typeId || isOn() != other->isOn())
        return false;
    if (parameters.size() != other->parameters.size())
        return false;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* a = parameters[i].get();
        const auto* b = other->parameters[i].get();
        if (a == nullptr || b == nullptr)
        {
            if (a != b)
                return false;
            continue;
        }
        if (a->type != b->type || a->getRoundedValue() != b->getRoundedValue())
            return false;
    }
    if (branchCount != other->branchCount)
        return false;
    for (int br = 0; br < getNumBranches(); ++br)
    {
        const auto& mine = branches[(size_t) br];
        const auto& theirs = other->branches[(size_t) br];
        if (mine.size() != theirs.size())
            return false;
        for (int i = 0; i < mine.size(); ++i)
        {
            const auto& a = mine.getReference (i);
            const auto& b = theirs.getReference (i);
            // If either item is empty, they match only when both are; otherwise the comparison
            // descends into the nested effects.
            if (a == nullptr || b == nullptr ? a != b : ! a->isSameAs (b))
                return false;
        }
    }
    return hasSameCtrlBindings (other);
}

bool QorEffectInfo::hasSameCtrlBindings (const std::shared_ptr<QorEffectInfo>& other) const
{
    if (other == nullptr)
        return false;
    // Each pair of locks is released before the next is taken, so the four locks are never held
    // together.
    const bool list1 = sameBindings (ctrlBindings1, ctrlLock1, other->ctrlBindings1, other->ctrlLock1);
    const bool list2 = sameBindings (ctrlBindings2, ctrlLock2, other->ctrlBindings2, other->ctrlLock2);
    return list1 && list2;
}

// Memory block parameters keep their value, which has no default step to return to. The effect
// ends up switched on unless it is of type none and not marked always on.
void QorEffectInfo::resetToDefaults()
{
    for (auto& param : parameters)
        if (param != nullptr && param->type != QorParamInfo::typeMemoryBlock)
            param->value = param->defaultStep;
    on = (alwaysOn || typeId != effectTypeIds::none) ? 1.0f : 0.0f;
}

QorParamInfo* QorEffectInfo::getParameter (int position) const noexcept
{
    if (position < 0 || position >= (int) parameters.size())
        return nullptr;
    return parameters[(size_t) position].get();
}

// Targets count from 1, so target 3 means parameters[2]. Target 0 or below becomes position -1,
// for which getParameter gives null, and so selects the effect's own on/off flag.
bool& QorEffectInfo::boundFlagFor (const QorCtrlBinding& binding, bool list1) noexcept
{
    if (auto* param = getParameter (binding.target > 0 ? binding.target - 1 : -1))
        return list1 ? param->boundByList1 : param->boundByList2;
    return list1 ? onOffBoundByList1 : onOffBoundByList2;
}

// The lock passed in must be the one that guards the list, since the method cannot check the
// pairing.
void QorEffectInfo::addCtrlBinding (juce::Array<QorCtrlBinding>& list, juce::CriticalSection& lock,
                                    const QorCtrlBinding& binding)
{
    const juce::ScopedLock sl (lock);
    list.add (binding);
    boundFlagFor (binding, isList1 (list)) = true;
}

void QorEffectInfo::removeCtrlBindings (juce::Array<QorCtrlBinding>& list, juce::CriticalSection& lock, std::int32_t slot)
{
    const juce::ScopedLock sl (lock);
    const bool list1 = isList1 (list);
    // Runs backwards because remove shifts the later items down. The flag is cleared before the
    // removal, while the reference to the binding is still valid.
    for (int i = list.size(); --i >= 0;)
    {
        if (list.getReference (i).slot != slot)
            continue;
        boundFlagFor (list.getReference (i), list1) = false;
        list.remove (i);
    }
}

// Applies x, expected in 0 to 1, to the first binding of the slot only. The result tells whether
// the rounded value or the on state changed, not whether a binding was found.
bool QorEffectInfo::applyCtrlValue (juce::Array<QorCtrlBinding>& list, juce::CriticalSection& lock,
                                    std::int32_t slot, float x, bool parametersOnly)
{
    const juce::ScopedLock sl (lock);
    const auto* binding = std::find_if (list.begin(), list.end(), [slot] (const QorCtrlBinding& b) { return b.slot == slot; });
    if (binding == list.end())
        return false;

    if (binding->target > 0)
    {
        auto* param = getParameter (binding->target - 1);
        if (param == nullptr)
            return false;

        // An end stored as NaN or infinity keeps its bytes in the preset; applied, it stands for
        // that end of the target's own range.
        const double lower = std::isfinite (binding->minimum) ? binding->minimum : 0.0;
        const double upper = std::isfinite (binding->maximum) ? binding->maximum : 1.0;
        // The ends may be reversed: with minimum 1.0, maximum 0.0 and x 0.25, v is 0.75, so the
        // controller works backwards.
        const auto v = (float) (lower + (double) x * (upper - lower));
        const auto rounded = param->getRoundedValue();
        double low = 0.0, high = param->maximum;
        if (param->tempoCount > 0 && ! QorParamInfo::getNoteTable (param->tempoCount).empty())
        {
            // A controller never moves a time parameter between milliseconds and note values.
            const double plain = param->getPlainMaximum();
            // With a plain maximum of 100 and a maximum of 112, a value of 105 restricts the range
            // to 101 to 112, and v 0.5 gives 106.5. A value of 40 restricts it to 0 to 100, and
            // the same v gives 50.
            if (rounded > plain)
                low = plain + 1.0;
            else
                high = plain;
        }
        // The max keeps the span from turning negative when high lies below low; the value then
        // stays at low. The unrounded value is stored, even when the method returns false.
        param->value = low + (std::max (high, low) - low) * (double) v;
        return param->getRoundedValue() != rounded;
    }

    if (parametersOnly)
        return false;

    const bool wasOn = isOn();
    // A binding of the second list toggles the state on each call, whatever x is. One of the first
    // list follows x, with on from 0.5 upwards, and reports a change only when that threshold is
    // crossed.
    if (! isList1 (list))
    {
        on = wasOn ? 0.0f : 1.0f;
        return true;
    }
    on = x >= 0.5f ? 1.0f : 0.0f;
    return isOn() != wasOn;
}

// Turns a switched-off splitter into a switched-on one whose branches are all bypassed. The bypass
// of branch i is parameter 3 * i, so branches 0, 1 and 2 use positions 0, 3 and 6; a missing
// parameter is skipped. A second call does nothing, as the splitter is on by then.
void QorEffectInfo::convertOffSplitter() noexcept
{
    if (typeId != effectTypeIds::splitter || isOn())
        return;
    on = 1.0f;
    for (int i = 0; i < getNumBranches(); ++i)
        if (auto* bypass = getParameter (3 * i))
            bypass->value = 1.0;
}
} // namespace qor
