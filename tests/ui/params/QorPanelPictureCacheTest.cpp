// The decoded pictures of the panels shown last, kept alive after their panels go so that going
// back to an effect finds them decoded, within a bound in decoded bytes.

#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorPanelPictureCache.h"

#include <gtest/gtest.h>

#include <set>

namespace qor::test
{
namespace
{
constexpr QorEffectTypeId volumePedal = 0x070000, booster = 0x030000, jcClean = 0x0D0100;

class PanelPictureCacheTest : public LookAndFeelTest
{
protected:
    void SetUp() override
    {
        makeDefault (LookAndFeelKind::Standard);
        // The application's cache keeps nothing during these tests, so that what stays decoded is
        // what the test's own cache (or a live panel) holds.
        QorPanelPictureCache::getInstance().setLimitBytes (0);
    }

    void TearDown() override { QorPanelPictureCache::getInstance().setLimitBytes (QorPanelPictureCache::defaultLimitBytes); }

    /** The registry's panel of the catalogue's effect, initialised, and its pictures' numbers. */
    std::shared_ptr<QorEffectEditor> makePanel (QorEffectTypeId id, std::set<juce::int64>& pictures)
    {
        owner.paramEditors.clear();
        auto panel = QorEffectEditorRegistry::getInstance().make (owner, QorEffectInfo::clone (*catalogue.getEffect (id)));
        panel->init();
        pictures.clear();
        if (const auto* background = panel->getBackground())
            pictures.insert (background->getIndex());
        for (int control : { QorEffectEditor::footswitchId, QorEffectEditor::ledId, QorEffectEditor::controllerAssignId,
                             QorEffectEditor::effectMenuId })
            if (auto* button = panel->getSpecialButton (control); button != nullptr && button->getStrip() != nullptr)
                if (const auto* picture = button->getStrip()->getResourceImage(); picture != nullptr && picture->hasImage())
                    pictures.insert (picture->getIndex());
        for (const auto& editor : owner.paramEditors)
            if (auto* strip = editor->getImageStrip(); strip != nullptr && strip->getResourceImage() != nullptr)
                pictures.insert (strip->getResourceImage()->getIndex());
        return panel;
    }

    /** Drops a panel and the editors it made. */
    void dropPanel (std::shared_ptr<QorEffectEditor>& panel)
    {
        panel.reset();
        owner.paramEditors.clear();
    }

    static int countCached (const std::set<juce::int64>& pictures)
    {
        int n = 0;
        for (auto index : pictures)
            n += cmn::ResourceImage::isCached (index) ? 1 : 0;
        return n;
    }

    const QorEffectFactory catalogue { nullptr };
    TestPanelOwner owner;
};

TEST_F (PanelPictureCacheTest, APanelsPicturesStayDecodedAfterItGoesAndTheNextPanelOfTheEffectFindsThem)
{
    QorPanelPictureCache cache;
    std::set<juce::int64> pictures;
    auto panel = makePanel (volumePedal, pictures);
    ASSERT_GE (pictures.size(), 6u) << "the face and the strips of two knobs and four buttons";
    cache.keepPicturesOf (*panel);
    EXPECT_EQ (cache.getNumPictures(), (int) pictures.size());
    for (auto index : pictures)
        EXPECT_TRUE (cache.holds (index)) << index;
    juce::int64 bytes = 0;
    for (auto index : pictures)
        bytes += QorPanelPictureCache::decodedBytesOf (cmn::ResourceImage ((int) index));
    EXPECT_EQ (cache.getBytesHeld(), bytes);
    EXPECT_GT (bytes, (juce::int64) 1 << 20);

    dropPanel (panel);
    EXPECT_EQ (countCached (pictures), (int) pictures.size()) << "kept decoded with the panel gone";
    for (auto index : pictures)
        EXPECT_EQ (cmn::ResourceImage::getUseCount (index), 1) << index;

    // The next panel of the effect shares them, and keeping them again adds nothing.
    panel = makePanel (volumePedal, pictures);
    cache.keepPicturesOf (*panel);
    EXPECT_EQ (cache.getNumPictures(), (int) pictures.size());
    EXPECT_EQ (cache.getBytesHeld(), bytes);

    // Cleared, the pictures go with the last panel that holds them, as every picture does.
    cache.clear();
    EXPECT_EQ (cache.getBytesHeld(), 0);
    EXPECT_EQ (countCached (pictures), (int) pictures.size()) << "the panel still holds them";
    dropPanel (panel);
    EXPECT_EQ (countCached (pictures), 0);
}

TEST_F (PanelPictureCacheTest, TheOldestPicturesGoOnceTheKeptBytesPassTheLimit)
{
    std::set<juce::int64> volumePictures, boosterPictures, ampPictures;
    auto volume = makePanel (volumePedal, volumePictures);
    QorPanelPictureCache measure;
    measure.keepPicturesOf (*volume);
    const auto volumeBytes = measure.getBytesHeld();
    measure.clear();

    // Room for the Volume's pictures and a little more: keeping two more panels pushes its
    // pictures out, the oldest (its strips, kept before its face) first.
    QorPanelPictureCache cache (volumeBytes + 1024);
    cache.keepPicturesOf (*volume);
    dropPanel (volume);
    EXPECT_EQ (cache.getBytesHeld(), volumeBytes);
    auto boost = makePanel (booster, boosterPictures);
    cache.keepPicturesOf (*boost);
    dropPanel (boost);
    auto amp = makePanel (jcClean, ampPictures);
    cache.keepPicturesOf (*amp);
    dropPanel (amp);

    EXPECT_LE (cache.getBytesHeld(), cache.getLimitBytes());
    EXPECT_GT (cache.getBytesHeld(), 0);
    // The latest panel's face is the most recent picture and stays.
    EXPECT_TRUE (cache.holds (1104));
    EXPECT_TRUE (cmn::ResourceImage::isCached (1104));
    EXPECT_LT (countCached (volumePictures), (int) volumePictures.size());
    for (auto index : volumePictures)
        EXPECT_EQ (cache.holds (index), cmn::ResourceImage::isCached (index)) << index;

    // A lower limit drops at once; no limit keeps nothing.
    cache.setLimitBytes (0);
    EXPECT_EQ (cache.getNumPictures(), 0);
    EXPECT_EQ (cache.getBytesHeld(), 0);
    EXPECT_EQ (countCached (ampPictures), 0);
    cache.keepPicturesOf (*makePanel (booster, boosterPictures));
    EXPECT_EQ (cache.getNumPictures(), 0);
}

TEST_F (PanelPictureCacheTest, APictureThatDidNotLoadIsNotKept)
{
    QorPanelPictureCache cache;
    const cmn::ResourceImage missing (999999);
    ASSERT_FALSE (missing.hasImage());
    cache.keep (missing);
    EXPECT_EQ (cache.getNumPictures(), 0);
    EXPECT_EQ (cache.getBytesHeld(), 0);
    EXPECT_EQ (QorPanelPictureCache::decodedBytesOf (missing), 0);
}

TEST_F (PanelPictureCacheTest, TheApplicationsPanelsKeepTheirPicturesInTheApplicationsCache)
{
    auto& shared = QorPanelPictureCache::getInstance();
    shared.setLimitBytes (QorPanelPictureCache::defaultLimitBytes);
    std::set<juce::int64> pictures;
    auto panel = makePanel (jcClean, pictures);
    dropPanel (panel);
    EXPECT_EQ (countCached (pictures), (int) pictures.size()) << "an initialised panel keeps its pictures";
    EXPECT_LE (shared.getBytesHeld(), shared.getLimitBytes());
    shared.clear();
    EXPECT_EQ (countCached (pictures), 0);
}
} // namespace
} // namespace qor::test
