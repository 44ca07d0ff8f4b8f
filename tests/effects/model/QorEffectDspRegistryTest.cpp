/*
 * Checks the registry that maps effect ids to creators of models, and the placeholder built for an
 * id without one. The tests install their own creators through a guard that puts the previous one
 * back, since the registry is shared by the whole program and later tests walk through it. Models
 * are built through a filter node or through the registry itself. The tests over all entries ask
 * find whether an id has a creator, so they hold however many models are registered. The last one
 * compares the ids with the built-in catalogue.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/QorFilter.h"
#include "effects/model/QorUnknownEffect.h"
#include "tests/effects/model/ProbeModel.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

namespace
{
using qor::QorEffectDspRegistry;
using qor::QorUnknownEffect;
using qor::test::ScopedRegistration;

// One parameter in steps of 1 that starts at 25. The test with two models relies on these numbers:
// step 90 reads back as 90 and an untouched model reads 25.
const qor::ParamDesc probeTable[] = { { qor::ParamKind::Plain, {}, {}, 101.0f, 1.0f, 0.0f, 100.0f, 25.0f, {} } };

/** A model that reports the id it was registered for. */
template <std::int32_t Id>
struct IdModel : qor::test::ProbeModel
{
    // The id is a template argument, so the creator lambdas need no captures to build a model for
    // a certain id.
    explicit IdModel (double rate) : ProbeModel (rate, probeTable, 1) {}
    std::int32_t getTypeId() const noexcept override { return Id; }
};

// Asks for both the class and the id it reports. A null pointer is not a placeholder, so a failed
// creation does not pass for one.
bool isPlaceholder (const std::shared_ptr<qor::QorEffectDsp>& model)
{
    return model != nullptr && dynamic_cast<QorUnknownEffect*> (model.get()) != nullptr
           && model->getTypeId() == QorUnknownEffect::kTypeId;
}

TEST (QorEffectDspRegistry, ListsOneHundredTwentySevenDistinctIdsInOrder)
{
    const auto entries = QorEffectDspRegistry::entries();
    ASSERT_EQ (entries.size(), 127u);
    // Strictly rising ids prove the order and the absence of duplicates in one pass.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT (entries[i - 1].typeId, entries[i].typeId);

    std::set<std::string> classes;
    for (const auto& e : entries)
        classes.insert (e.className);
    EXPECT_EQ (classes.size(), 127u) << "one class per id";

    // Spot checks at the edges of the families.
    for (std::int32_t id : { 0x00000114, 0x00000120, 0x000B0F00, 0x000D0C00, 0x000D0E00, 0x000E0C00, 0x003C0300,
                             0x003D0300, 0x00500600, 0x00500700 })
        EXPECT_TRUE (std::any_of (entries.begin(), entries.end(), [id] (auto& e) { return e.typeId == id; })) << id;
}

TEST (QorEffectDspRegistry, UnknownAndUnusedIdsBuildThePlaceholder)
{
    const qor::QorFilter node (0, 44100.0, 64);
    // Besides 0 and two extremes, the list has gaps right beside listed ids: 0x00000115 follows
    // 0x00000114, and 0x000D0D00 lies between 0x000D0C00 and 0x000D0E00.
    for (std::int32_t id : { 0x10000000, 0, 0x00000115, 0x000D0D00, 0x00500200, -1, 0x7fffffff })
    {
        const auto model = node.createEffectDsp (id);
        EXPECT_TRUE (isPlaceholder (model)) << std::hex << id;
        EXPECT_EQ (model->getSampleRate(), 44100.0f);
        // A refused creator is not installed, so there is nothing to restore and no guard is
        // needed here.
        EXPECT_FALSE (QorEffectDspRegistry::add (id, [] (double r) -> std::shared_ptr<qor::QorEffectDsp> {
            return std::make_shared<IdModel<1>> (r);
        })) << "only listed ids take a model";
    }
}

TEST (QorEffectDspRegistry, RegisteredIdBuildsItsClassAndOnlyOnExactMatch)
{
    constexpr std::int32_t drive = 0x000B0200;
    const ScopedRegistration reg (drive, [] (double r) -> std::shared_ptr<qor::QorEffectDsp> {
        return std::make_shared<IdModel<drive>> (r);
    });
    const qor::QorFilter node (drive, 48000.0, 64);

    const auto model = node.createEffectDsp (drive);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getTypeId(), drive);
    EXPECT_EQ (model->getSampleRate(), 48000.0f);
    EXPECT_FALSE (isPlaceholder (model));

    // Each of these bits is clear in 0x000B0200, so each gives a different id, such as 0x000B0201
    // for bit 0. A lookup that masked or shortened the id would find the registered model instead
    // of the placeholder. The detour through unsigned is for bit 31, the sign bit.
    for (std::uint32_t extraBit : { 1u << 24, 1u << 31, 1u << 0, 1u << 28 })
        EXPECT_TRUE (isPlaceholder (node.createEffectDsp (static_cast<std::int32_t> (static_cast<std::uint32_t> (drive) | extraBit))))
            << std::hex << extraBit;
}

TEST (QorEffectDspRegistry, TwoCallsGiveIndependentModels)
{
    constexpr std::int32_t booster = 0x00030000;
    const ScopedRegistration reg (booster, [] (double r) -> std::shared_ptr<qor::QorEffectDsp> {
        return std::make_shared<IdModel<booster>> (r);
    });
    const auto a = QorEffectDspRegistry::create (booster, 44100.0);
    const auto b = QorEffectDspRegistry::create (booster, 44100.0);
    ASSERT_NE (a, b);
    // Both models use the same probeTable, so this shows that a value belongs to the model and not
    // to the table.
    a->setParameterSteps (0, 90);
    EXPECT_EQ (a->getValue (0), 90.0f);
    EXPECT_EQ (b->getValue (0), 25.0f);
}

TEST (QorEffectDspRegistry, EveryListedIdBuildsItsModelOrThePlaceholder)
{
    juce::StringArray stillPlaceholders;
    for (const auto& entry : QorEffectDspRegistry::entries())
    {
        const auto model = QorEffectDspRegistry::create (entry.typeId, 44100.0);
        ASSERT_NE (model, nullptr);
        // An id with a creator must build a model that reports this very id, which catches a
        // creator registered under the wrong one. An id without a creator must give the
        // placeholder and goes into the printed list, which does not fail the test.
        if (QorEffectDspRegistry::find (entry.typeId) != nullptr)
            EXPECT_EQ (model->getTypeId(), entry.typeId) << entry.className;
        else
        {
            EXPECT_TRUE (isPlaceholder (model)) << entry.className;
            stillPlaceholders.add (juce::String::toHexString (entry.typeId) + " " + entry.className);
        }
    }
    // Progress report: the ids whose model has not been registered in this program yet.
    std::cout << "[ registry ] " << stillPlaceholders.size() << " of 127 ids build the placeholder: "
              << stillPlaceholders.joinIntoString (", ") << "\n";
}
} // namespace

#include "tests/effects/model/ModelConformance.h"

namespace
{
TEST (QorEffectDspRegistry, EveryRegisteredModelKeepsTheModelContract)
{
    for (const auto& entry : QorEffectDspRegistry::entries())
    {
        // Without a creator the registry would only build the placeholder again, which is checked
        // once after the loop.
        if (QorEffectDspRegistry::find (entry.typeId) == nullptr)
            continue;
        auto model = QorEffectDspRegistry::create (entry.typeId, 44100.0);
        qor::test::checkModelContract (*model, 256);
    }
    qor::QorUnknownEffect placeholder (44100.0);
    qor::test::checkModelContract (placeholder, 256);
}
} // namespace

#include "effects/model/QorEffectFactory.h"

namespace
{
TEST (QorEffectDspRegistry, EveryCatalogueEntryHasAModelClassOrIsThePlaceholder)
{
    const qor::QorEffectFactory catalogue (nullptr);
    ASSERT_FALSE (catalogue.getEffects().empty());
    int withClass = 0;
    for (const auto& [id, entry] : catalogue.getEffects())
    {
        const auto entries = QorEffectDspRegistry::entries();
        // The capture id = id makes a copy because C++17 does not let a lambda capture a
        // structured binding directly.
        const bool listed = std::any_of (entries.begin(), entries.end(), [id = id] (const auto& e) { return e.typeId == id; });
        if (id == QorUnknownEffect::kTypeId)
            EXPECT_FALSE (listed);
        else
            EXPECT_TRUE (listed) << std::hex << id << " " << entry->name;
        withClass += listed ? 1 : 0;
    }
    // Exactly one catalogue entry, the placeholder's own, may be without a class: with 35 entries,
    // 34 must be listed.
    EXPECT_EQ (withClass, (int) catalogue.getEffects().size() - 1);
}
} // namespace
