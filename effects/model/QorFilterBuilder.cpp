// Building filter nodes from effect records, and deciding when a playing node must be rebuilt.
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorFilter.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "effects/model/QorPedalState.h"

#include <algorithm>

namespace qor
{
namespace
{
constexpr int defaultBlockSize = 512;

/** The expression-pedal command that drives a parameter of an effect, or 0. */
int pedalCommandFor (QorEffectTypeId typeId, std::int32_t paramNumber) noexcept
{
    if (typeId == QorPedalState::volumePedalTypeId && paramNumber == QorPedalState::volumePedalParameter)
        return QorPedalState::volumePedalCommand;
    if (typeId == QorPedalState::wahPedalTypeId && paramNumber == QorPedalState::wahPedalParameter)
        return QorPedalState::wahPedalCommand;
    return 0;
}

// The pointer test also makes two missing blocks equal; a missing block against a present one
// differs.
bool sameBlock (const std::shared_ptr<QorNamedMemBlock>& a, const std::shared_ptr<QorNamedMemBlock>& b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return a->hasSameContentAs (*b);
}
} // namespace

// Creates the node and its model first, then copies the record's parameters into the model, and
// last builds the branches by calling itself for each child. A null record yields a null node,
// which the branch loop of the calling level leaves out.
std::shared_ptr<QorFilter> QorFilter::buildFilterNode (const QorEffectFactory* catalogue,
                                                       const std::shared_ptr<QorEffectInfo>& effect, double tempo,
                                                       const QorPedalState* pedals)
{
    if (effect == nullptr)
        return nullptr;

    int blockSize = defaultBlockSize;
    if (catalogue != nullptr && catalogue->getOwner() != nullptr)
        blockSize = std::max (1, catalogue->getOwner()->getBlockSize());

    auto node = std::make_shared<QorFilter> (effect->typeId, internalSampleRate, blockSize);
    node->model = node->createEffectDsp (effect->typeId);
    node->setInitialState (effect->on > 0.5f);

    auto& model = *node->model;
    // Rounded once here, so that the synced parameters of this node share the same whole tempo;
    // 120.4 becomes 120.
    const auto bpm = QorParamInfo::roundValue (tempo);
    for (const auto& param : effect->parameters)
    {
        if (param == nullptr)
            continue;

        if (param->type == QorParamInfo::typeMemoryBlock)
        {
            model.setSharedObject (param->number, param->memoryBlock);
            // The block's hash serves as the parameter's value, which needsRebuild later compares
            // with the record. A number outside the model's range gets no value here and is
            // skipped there as well.
            if (param->memoryBlock != nullptr && param->number >= 0 && param->number < model.getParamCount())
                model.setValueBits (param->number, param->memoryBlock->getHash());
            continue;
        }

        std::int32_t pedalValue = 0;
        // The pedal position goes into the record before the step is computed, so the model starts
        // from the pedal's value. It is limited to 0..127 because controllerValue divides by 127
        // to span the range.
        if (const int command = pedalCommandFor (effect->typeId, param->number);
            command != 0 && pedals != nullptr && pedals->getAssignedPedalValue (command, pedalValue))
            param->value = param->controllerValue (juce::jlimit (0, 127, (int) pedalValue));

        const auto step = param->tempoCount == 0 ? param->getRoundedValue() : param->getTempoSyncedValue (bpm);
        if (step != model.getParameterSteps (param->number))
            model.setParameterSteps (param->number, step);
    }

    const int branchCount = effect->getNumBranches();
    if (branchCount > 0)
    {
        model.setNumBranches (branchCount);
        for (int o = 0; o < model.getNumBranches(); ++o)
        {
            auto& list = model.getBranch (o);
            // Emptied first, so that the list ends up holding just the nodes built from this
            // record.
            list.clear();
            for (const auto& child : effect->branches[(size_t) o])
                if (auto childNode = buildFilterNode (catalogue, child, tempo, pedals))
                    list.add (std::move (childNode));
        }
    }
    return node;
}

// Goes from the cheap checks to the costly ones and stops at the first difference: type, branch
// count, the nodes inside the branches by recursion, and last the memory blocks, whose bytes may
// have to be compared.
bool QorFilter::needsRebuild (const QorEffectInfo& effect, const QorFilter& node)
{
    if (effect.typeId != node.getTypeId())
        return true;
    if (node.model == nullptr)
        return true;

    const auto& model = *node.model;
    // Equal counts are needed before the loop below, which uses one index for both the record's
    // and the model's branches.
    if (effect.getNumBranches() != model.getNumBranches())
        return true;

    for (int o = 0; o < model.getNumBranches(); ++o)
    {
        const auto& records = effect.branches[(size_t) o];
        const auto& nodes = model.getBranch (o);
        if (records.size() != nodes.size())
            return true;
        for (int k = 0; k < records.size(); ++k)
            if (records[k] == nullptr || nodes[k] == nullptr || needsRebuild (*records[k], *nodes[k]))
                return true;
    }

    for (const auto& param : effect.parameters)
    {
        if (param == nullptr || param->type != QorParamInfo::typeMemoryBlock)
            continue;
        if (param->number < 0 || param->number >= model.getParamCount())
            continue;
        if (model.getValueBits (param->number) != param->getRoundedValue())
            return true;
        // Equal hashes (equal name and size): a re-imported block with other bytes still differs.
        if (! sameBlock (param->memoryBlock, model.getSharedObject (param->number)))
            return true;
    }
    return false;
}
} // namespace qor
