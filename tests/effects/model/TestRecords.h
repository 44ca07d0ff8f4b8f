#pragma once

#include "effects/model/QorEffectInfo.h"

#include <initializer_list>
#include <memory>

// Small hand-made records for the effect model tests.
namespace qor::test
{
struct ParamSpec
{
    std::int32_t type = QorParamInfo::typeNumber;
    std::int32_t maximum = 100;
    std::int32_t defaultStep = 0;
    double value = 0.0;
    std::int32_t tempoCount = 0;
};

inline std::shared_ptr<QorEffectInfo> makeEffect (QorEffectTypeId typeId, std::initializer_list<ParamSpec> params = {})
{
    auto effect = std::make_shared<QorEffectInfo>();
    effect->typeId = typeId;
    effect->name = "Effect " + effectTypeIdToText (typeId);
    int number = 0;
    for (const auto& circuitSections : params)
    {
        auto p = std::make_shared<QorParamInfo>();
        p->owner = effect.get();
        p->number = number;
        p->name = "P" + juce::String (number++);
        p->type = circuitSections.type;
        p->maximum = circuitSections.maximum;
        p->defaultStep = circuitSections.defaultStep;
        p->value = circuitSections.value;
        p->tempoCount = circuitSections.tempoCount;
        effect->parameters.push_back (p);
    }
    return effect;
}

/** A splitter record as the catalogue holds it: branch count 2, always on, seven parameters with
    the two bypass switches at positions 0 and 3. */
inline std::shared_ptr<QorEffectInfo> makeSplitter()
{
    auto s = makeEffect (effectTypeIds::splitter,
                         { { QorParamInfo::typeSwitch, 1, 0 }, { 1, 200, 75 }, { 1, 100, 55 },
                           { QorParamInfo::typeSwitch, 1, 0 }, { 1, 200, 125 }, { 1, 100, 55 }, { 1, 100, 0 } });
    s->branchCount = 2;
    s->alwaysOn = true;
    return s;
}
} // namespace qor::test
