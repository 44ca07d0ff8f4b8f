/*
 * Checks how an effect record becomes a processing node, and when a node built earlier no longer
 * matches an edited record. A probe model is registered for one type id, so the values, blocks and
 * calls that buildFilterNode passes on can be read back from the node. The registration is scoped
 * and has to be in place before a node is built. Further tests follow splitter branches into a
 * chain and show that an assigned pedal changes the record itself.
 */
#include "effects/model/QorCatalogueOwner.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorFilter.h"
#include "effects/model/QorFilterChain.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorPedalState.h"
#include "effects/model/QorSplitter2.h"
#include "effects/model/QorUnknownEffect.h"
#include "tests/effects/model/ProbeModel.h"
#include "tests/effects/model/TestCatalogue.h"
#include "tests/effects/model/TestRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using qor::QorEffectInfo;
using qor::QorFilter;
using qor::QorNamedMemBlock;
using qor::QorParamInfo;
using qor::test::makeEffect;
using qor::test::ParamSpec;
using qor::test::ProbeModel;
using qor::test::ScopedRegistration;

// A model for a listed id: parameter 0 plain 0..100, 1 a gain in tenths of a step, 2 a memory
// block, 3 a time in milliseconds.
constexpr std::int32_t probeId = 0x00030000;
// Rows match the record parameters in probeEffect by index, and each step count is one more than
// the maximum there. For the gain, step 360 gives 360 * 0.1 - 18 = 18, the top of the range.
const qor::ParamDesc probeTable[] = {
    { qor::ParamKind::Plain, "Level", {}, 101, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { qor::ParamKind::SignedGain, "Gain", {}, 361, 0.1f, -18.0f, 18.0f, 0.0f, {} },
    { qor::ParamKind::Plain, "Block", {}, 1, 1.0f, 0.0f, 0.0f, 0.0f, {} },
    { qor::ParamKind::Plain, "Time", {}, 2014, 1.0f, 0.0f, 2013.0f, 0.0f, {} },
};

// Reports the listed id, so a node built around this model can be told from one that fell back to
// the placeholder.
struct ProbeForId : ProbeModel
{
    explicit ProbeForId (double rate) : ProbeModel (rate, probeTable, 4) {}
    std::int32_t getTypeId() const noexcept override { return probeId; }
};

std::shared_ptr<qor::QorEffectDsp> makeProbe (double rate) { return std::make_shared<ProbeForId> (rate); }

// The bytes are copied twice, into the vector and then into the memory block, so the result
// doesn't depend on the initializer list or the vector.
std::shared_ptr<QorNamedMemBlock> block (const char* name, std::initializer_list<char> bytes)
{
    const std::vector<char> data (bytes);
    return std::make_shared<QorNamedMemBlock> (name, juce::MemoryBlock (data.data(), data.size()));
}

// A record for the probe with values unlike the table's, such as 73 where the level row has 50, so
// a value that was not passed on shows up. The block is optional.
std::shared_ptr<QorEffectInfo> probeEffect (std::shared_ptr<QorNamedMemBlock> memory = nullptr)
{
    auto fx = makeEffect (probeId, { { QorParamInfo::typeNumber, 100, 0, 73.0 },
                                     { QorParamInfo::typeNumber, 360, 0, 216.0 },
                                     { QorParamInfo::typeMemoryBlock, 0, 0, 0.0 },
                                     { QorParamInfo::typeTime, 2013, 0, 454.0, 16 } });
    fx->on = 1.0f;
    if (memory != nullptr)
    {
        fx->parameters[2]->memoryBlock = memory;
        // The parameter's value carries the hash of its block, and the two have to be set
        // together.
        fx->parameters[2]->value = memory->getHash();
    }
    return fx;
}

// Reports 48000 on purpose: it differs from the 44100 expected of the nodes, so a node that took
// over the owner's rate would fail the test.
struct Owner : qor::QorCatalogueOwner
{
    double getSampleRate() const override { return 48000.0; }
    int getBlockSize() const override { return 256; }
};

TEST (QorFilterBuilder, NodeTakesTheRecordsStepsAndSwitch)
{
    const ScopedRegistration reg (probeId, makeProbe);
    Owner owner;
    // The resource callback reports failure for each request, so the catalogue gets no data
    // through it.
    const qor::QorEffectFactory catalogue (&owner, [] (int, juce::MemoryBlock&) { return false; });

    auto fx = probeEffect();
    auto node = QorFilter::buildFilterNode (&catalogue, fx, 120.0);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getTypeId(), probeId);
    EXPECT_EQ (node->getSampleRate(), 44100.0) << "effects run at the internal rate";
    EXPECT_EQ (node->getBlockSize(), 256);
    const auto& model = *node->getModel();
    EXPECT_EQ (model.getTypeId(), probeId);
    EXPECT_EQ (model.getSampleRate(), 44100.0f);
    EXPECT_EQ (model.getValue (0), 73.0f);
    // The record holds steps and the model real values. The level has a step of 1 and stays 73,
    // while gain step 216 becomes 216 * 0.1 - 18 = 3.6.
    EXPECT_FLOAT_EQ (model.getValue (1), 216.0f * 0.1f - 18.0f);
    EXPECT_EQ (model.getParameterSteps (1), 216);
    // The time is not simply the stored 454 but what the record works out for 120, the tempo given
    // to the builder.
    EXPECT_EQ (model.getParameterSteps (3), fx->parameters[3]->getTempoSyncedValue (120));
    EXPECT_FALSE (node->isBypassed());
    EXPECT_TRUE (node->getOn());
}

TEST (QorFilterBuilder, RecordThatIsOffStartsBypassedWithoutFade)
{
    const ScopedRegistration reg (probeId, makeProbe);
    auto fx = probeEffect();
    fx->on = 0.0f;
    // A null catalogue is accepted; the registered model is found without it.
    auto node = QorFilter::buildFilterNode (nullptr, fx, 120.0);
    node->prepare (64, 44100.0);
    // With a gain of 0 the model would give silence, so output equal to the input can only have
    // come past it. A fade would already show in the first sample.
    static_cast<ProbeModel&> (*node->getModel()).gain = 0.0f;

    std::vector<float> inL (64, 0.5f), inR (64, -0.5f), outL (64), outR (64);
    node->process (nullptr, inL.data(), inR.data(), nullptr, outL.data(), outR.data(), 64);
    EXPECT_TRUE (node->isBypassed());
    EXPECT_EQ (outL, inL);
    EXPECT_EQ (outR, inR);
}

TEST (QorFilterBuilder, UnknownTypeKeepsItsIdOverThePlaceholder)
{
    // No model is registered for this id. The node keeps the id of the record while its model
    // answers with the placeholder's, and the parameter value still reaches the model.
    auto fx = makeEffect (0x00ABCD00, { { QorParamInfo::typeNumber, 100, 0, 40.0 } });
    auto node = QorFilter::buildFilterNode (nullptr, fx, 120.0);
    EXPECT_EQ (node->getTypeId(), 0x00ABCD00);
    EXPECT_EQ (node->getModel()->getTypeId(), qor::QorUnknownEffect::kTypeId);
    EXPECT_EQ (node->getModel()->getValue (0), 40.0f);
}

TEST (QorFilterBuilder, MemoryBlockGoesToItsIndexWithItsHash)
{
    const ScopedRegistration reg (probeId, makeProbe);
    auto memory = block ("Cab", { 1, 2, 3 });
    auto node = QorFilter::buildFilterNode (nullptr, probeEffect (memory), 120.0);
    const auto& model = static_cast<const ProbeModel&> (*node->getModel());
    // Compares pointers: the model shares the record's block and holds no copy of it.
    EXPECT_EQ (model.getSharedObject (2), memory);
    EXPECT_EQ (model.getValueBits (2), memory->getHash());
    int callsForBlock = 0;
    for (const auto& call : model.calls)
        callsForBlock += call.index == 2 ? 1 : 0;
    EXPECT_EQ (callsForBlock, 1) << "only the table default: a block is not applied as a value";
}

TEST (QorFilterBuilder, SplitterGraphFlattensInRecordOrder)
{
    const ScopedRegistration reg (probeId, makeProbe);
    auto splitter = qor::test::makeSplitter();
    splitter->on = 1.0f;
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 2; ++k)
        {
            auto fx = probeEffect();
            // The value marks the place, ten times the branch plus the position, so the second
            // effect of branch 1 gets 11.
            fx->parameters[0]->value = 10 * b + k;
            splitter->branches[(size_t) b].add (fx);
        }

    qor::QorFilterChain chain;
    chain.filters.add (QorFilter::buildFilterNode (nullptr, splitter, 120.0));
    const auto all = chain.getAllFilters();
    // One splitter and two effects in each of its two branches make five nodes, with the splitter
    // first.
    ASSERT_EQ (all.size(), 5);
    EXPECT_NE (dynamic_cast<qor::QorSplitter2*> (all[0]->getModel().get()), nullptr);
    const float expected[] = { 0, 1, 10, 11 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (all[i + 1]->getModel()->getValue (0), expected[i]) << i;

    EXPECT_FALSE (QorFilter::needsRebuild (*splitter, *chain.filters[0]));
    chain.prepare (128, 44100.0);
    std::vector<float> l (128, 0.25f), r (128, 0.25f);
    // Input and output are the same buffers, so the splitter has to cope with being run in place.
    chain.process (nullptr, l.data(), r.data(), nullptr, l.data(), r.data(), 128);
    for (float v : l)
        ASSERT_TRUE (std::isfinite (v));
}

// An edit made to a fresh copy of the record, and whether the node built from the unedited one
// must then be replaced.
struct RebuildCase
{
    const char* name;
    std::function<void (QorEffectInfo&)> edit;
    bool rebuild;
};

class NeedsRebuild : public testing::TestWithParam<RebuildCase>
{
};

TEST_P (NeedsRebuild, OnlyStructureAndMemoryBlocksForceARebuild)
{
    const ScopedRegistration reg (probeId, makeProbe);
    // Each call returns separate but equal records. The node comes from one and the edit goes to
    // another, so the unchanged case passes only if contents are compared and not addresses.
    auto build = [] {
        auto splitter = qor::test::makeSplitter();
        splitter->branches[0].add (probeEffect (block ("A", { 1, 2 })));
        splitter->branches[1].add (probeEffect());
        splitter->branches[1].add (probeEffect());
        return splitter;
    };
    auto node = QorFilter::buildFilterNode (nullptr, build(), 120.0);
    auto edited = build();
    GetParam().edit (*edited);
    EXPECT_EQ (QorFilter::needsRebuild (*edited, *node), GetParam().rebuild);
}

// Reaches the effect that carries block A, the only one in its branch. The branch must not be
// empty.
QorEffectInfo& firstInBranch (QorEffectInfo& fx) { return *fx.branches[0][0]; }

/** Gives the probe record's memory-block parameter another block, with its hash as the value. */
void attach (QorEffectInfo& fx, std::shared_ptr<QorNamedMemBlock> memory)
{
    // The hash has to be read first, because the move in the next statement leaves the pointer
    // null.
    fx.parameters[2]->value = memory->getHash();
    fx.parameters[2]->memoryBlock = std::move (memory);
}

// The block cases change one thing at a time: another name with the same bytes, then the same name
// and size with other bytes, both forcing a rebuild. A different object with equal name and bytes
// does not. Values and the on switch can change without a rebuild; type, branch count and branch
// contents can't.
INSTANTIATE_TEST_SUITE_P (
    Cases, NeedsRebuild,
    testing::Values (
        RebuildCase { "unchanged", [] (QorEffectInfo&) {}, false },
        RebuildCase { "plainValue", [] (QorEffectInfo& fx) { firstInBranch (fx).parameters[1]->value = 20; }, false },
        RebuildCase { "switch", [] (QorEffectInfo& fx) { firstInBranch (fx).on = 0.0f; }, false },
        RebuildCase { "otherType", [] (QorEffectInfo& fx) { fx.typeId = 0x000B0200; }, true },
        RebuildCase { "branchCount", [] (QorEffectInfo& fx) { fx.branchCount = 3; }, true },
        RebuildCase { "branchItemAdded", [] (QorEffectInfo& fx) { fx.branches[0].add (probeEffect()); }, true },
        RebuildCase { "effectReplaced", [] (QorEffectInfo& fx) { fx.branches[1].getReference (1)->typeId = 0x000B0200; }, true },
        RebuildCase { "otherBlock", [] (QorEffectInfo& fx) { attach (firstInBranch (fx), block ("B", { 1, 2 })); }, true },
        RebuildCase { "sameNameSizeOtherBytes", [] (QorEffectInfo& fx) { attach (firstInBranch (fx), block ("A", { 9, 9 })); }, true },
        RebuildCase { "equalBlockCopy",
                      [] (QorEffectInfo& fx) { firstInBranch (fx).parameters[2]->memoryBlock = block ("A", { 1, 2 }); },
                      false }),
    [] (const auto& info) { return std::string (info.param.name); });

// Stands for a controller with exactly one command assigned. For other commands it returns false
// and leaves the value untouched.
struct Pedals : qor::QorPedalState
{
    bool getAssignedPedalValue (int command, std::int32_t& value) const override
    {
        if (command != assignedCommand)
            return false;
        value = lastValue;
        return true;
    }
    int assignedCommand = 0;
    std::int32_t lastValue = 0;
};

TEST (QorFilterBuilder, AssignedPedalOverridesTheStoredValue)
{
    struct Case
    {
        std::int32_t typeId;
        int paramNumber, command;
        std::int32_t pedal;
        double expected;
    };
    // The pedal's 0 to 127 is spread over the parameter's range, so 127 gives the maximum of 100.
    // The last two rows keep the stored 37: one has its controller on the other command, the other
    // looks at parameter 0 while the wah pedal drives parameter 2.
    const Case cases[] = {
        { qor::QorPedalState::volumePedalTypeId, 0, qor::QorPedalState::volumePedalCommand, 127, 100.0 },
        { qor::QorPedalState::volumePedalTypeId, 0, qor::QorPedalState::volumePedalCommand, 0, 0.0 },
        { qor::QorPedalState::wahPedalTypeId, 2, qor::QorPedalState::wahPedalCommand, 127, 100.0 },
        { qor::QorPedalState::volumePedalTypeId, 0, qor::QorPedalState::wahPedalCommand, 127, 37.0 },  // no controller
        { qor::QorPedalState::wahPedalTypeId, 0, qor::QorPedalState::wahPedalCommand, 127, 37.0 },     // not the pedal
    };
    for (const auto& c : cases)
    {
        std::vector<ParamSpec> specs (3, ParamSpec { QorParamInfo::typeNumber, 100, 0, 37.0 });
        auto fx = makeEffect (c.typeId, { specs[0], specs[1], specs[2] });
        Pedals pedals;
        pedals.assignedCommand = c.command;
        pedals.lastValue = c.pedal;
        // The returned node is dropped because the test looks at the record: the builder writes
        // the pedal position into the parameter itself.
        QorFilter::buildFilterNode (nullptr, fx, 120.0, &pedals);
        EXPECT_DOUBLE_EQ (fx->parameters[(size_t) c.paramNumber]->value, c.expected) << std::hex << c.typeId;
    }
}
} // namespace
