/*
 * Checks how the catalogue of groups and effects is built from an XML document and how icon strips
 * are made from image data. Resources come from memory through a provider function, so small
 * hand-written documents can stand for the real ones. The rules fixture loads one shared document
 * and rebuilds the factory for each test, with a marking translation active during the load; the
 * remaining tests bring their own resources. A resource holder has to outlive the factory that was
 * given its provider.
 */
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorIconStrip.h"
#include "effects/model/QorTranslation.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace qor;

// Resources served from memory, so the loader's rules can be checked on small documents.
struct FixtureResources
{
    std::map<int, juce::MemoryBlock> blocks;

    void setText (int number, const char* text) { blocks[number] = juce::MemoryBlock (text, std::strlen (text)); }

    QorEffectFactory::ResourceProvider provider() const
    {
        // The returned function captures this object by pointer, so the holder must neither move
        // nor be destroyed while a factory may still call it.
        return [this] (int number, juce::MemoryBlock& dest)
        {
            const auto it = blocks.find (number);
            if (it == blocks.end())
                return false;
            dest.setSize (0);
            dest.append (it->second.getData(), it->second.getSize());
            return true;
        };
    }
};

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

QorEffectTypeId idsOf (const QorGroupInfo& group, int index) { return group.effects.items[index]->typeId; }

// A translation that marks what it touched.
juce::String markTranslated (const juce::String& text) { return "~" + text; }

// The installed function is shared by the whole process, so the destructor removes the marker
// before it can leak into later tests. It installs null rather than restoring an earlier function.
struct TranslationGuard
{
    TranslationGuard() { QorTranslation::install (markTranslated); }
    ~TranslationGuard() { QorTranslation::install (nullptr); }
};

// One document carries a case for many rules: repeated ids with differing versions, versions of
// zero or absent, ids with and without prefix, hidden effects, id 0, and a group whose single
// effect is hidden. The tests expect fixed counts and positions, so an added effect or group can
// upset several of them.
const char* const rulesDocument = R"(<effects>
  <group id="1" name=" Stomp " s_name="Stmp" colour="ff00cc00">
    <effect id="0x00030000" name="Old" ver="0x1" desc="  First. "/>
    <effect id="0x00050000" name="Keep" ver="3" dsp="0.25"/>
    <effect id="0x00030000" name="New" ver="0x00000003"/>
    <effect id="0x00050000" name="Older" ver="1"/>
    <effect id="0x00020000" name="Zero" ver="0"/>
    <effect id="0x00020100" name="NoVersion"/>
    <effect id="00070000" name="NoPrefix" ver="1" vis="yes" stereo="T" instr="2" flags="1a" split="9"
            file_ver="1.2" file_name="x.bin" always_on="Yes">
      <param name="Step" idx=" -12abc" type="1" max="FFFFFFFF" def="7" disp="-1.5" step="0.25" label="dB"
             tempo="16" auto="0" invisible="true" no_zero="1" off_on="y" black_back="T" p="3" pd="4" desc="Sets it.">
        <list val=" 1, 2 "/>
        <list val=" 3 , 4 , 5 "/>
        <enum val="4" disp="Four"/>
        <enum val="x" disp="Zero"/>
      </param>
      <param name="Step2" step="0.123"/>
      <param name="Step3" step="0.10"/>
      <param name="Step4"/>
      <other name="ignored"/>
    </effect>
    <effect id="0x00090000" name="Hidden1" ver="1" vis="1"/>
    <effect id="0x00080000" name="HiddenNo" ver="1" vis="no"/>
    <effect id="0x00060000" name="Hidden0" ver="1" vis="0"/>
    <effect id="0x000A0000" name="HiddenFalse" ver="1" vis="false"/>
    <effect id="0" name="Nothing" ver="1"/>
  </group>
  <group id="5" name="Pre">
    <effect id="0x00500100" name="Internal" ver="1" vis="0"/>
  </group>
  <group id="4" name="Rack" colour="ff0094e9">
    <effect id="0x00500600" name="Splitter" ver="1" always_on="yes" split="2">
      <param name="A-Bypass" type="3" max="1"/><param name="A-Pan" type="1" max="200" def="75"/>
      <param name="A-Level" type="1" max="100" def="55"/><param name="B-Bypass" type="3" max="1"/>
    </effect>
    <effect id="0x10000000" name="Unknown Effect" ver="1" vis="0"/>
  </group>
  <junk/>
</effects>)";

class QorEffectFactoryRules : public ::testing::Test
{
protected:
    QorEffectFactoryRules()
    {
        resources.setText (QorEffectFactory::catalogueResource, rulesDocument);
        factory = std::make_unique<QorEffectFactory> (nullptr, resources.provider());
    }

    // Declaration order matters. The translation is installed before the constructor body builds
    // the factory, and destruction in reverse order releases the factory before the resources it
    // reads from.
    FixtureResources resources;
    TranslationGuard translation;
    std::unique_ptr<QorEffectFactory> factory;
};

TEST_F (QorEffectFactoryRules, HighestVersionWinsAtTheFirstPosition)
{
    // The document has three groups, but the one holding just a hidden effect is gone. A higher
    // version replaces the entry in place, so New sits at index 0 where Old was, and the later,
    // lower Older doesn't displace Keep.
    ASSERT_EQ (factory->getGroups().size(), 2u);
    const auto& stomp = *factory->getGroups()[0];
    EXPECT_EQ (idsOf (stomp, 0), 0x00030000);
    EXPECT_EQ (stomp.effects.items[0]->name, "New");
    EXPECT_EQ (idsOf (stomp, 1), 0x00050000);
    EXPECT_EQ (stomp.effects.items[1]->name, "Keep");
    EXPECT_EQ (stomp.effects.items[1]->version, 3u);
}

TEST_F (QorEffectFactoryRules, VersionZeroOrMissingIsDropped)
{
    EXPECT_EQ (factory->getEffect (0x00020000), nullptr);
    EXPECT_EQ (factory->getEffect (0x00020100), nullptr);
    // Twelve elements, less two lost to duplicate ids and two without a usable version, leave
    // eight.
    EXPECT_EQ (factory->getGroups()[0]->effects.items.size(), 8);
}

TEST_F (QorEffectFactoryRules, BooleansReadTheirFirstCharacter)
{
    struct Case { QorEffectTypeId id; bool visible; };
    const Case cases[] { { 0x00070000, true }, { 0x00090000, true }, { 0x00080000, false }, { 0x00060000, false }, { 0x000A0000, false } };
    for (const auto& c : cases)
    {
        const auto& fx = factory->getEffect (c.id);
        ASSERT_NE (fx, nullptr) << c.id;
        EXPECT_EQ (fx->visible, c.visible) << c.id;
    }
}

TEST_F (QorEffectFactoryRules, EffectAttributesAreReadByTheirRules)
{
    const auto& fx = factory->getEffect (0x00070000);
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->name, "NoPrefix");
    EXPECT_TRUE (fx->stereo);
    EXPECT_TRUE (fx->instrument);
    EXPECT_TRUE (fx->alwaysOn);
    EXPECT_EQ (fx->flags, 0x1au);
    EXPECT_EQ (fx->branchCount, 4);
    EXPECT_EQ (fx->fileVersion, "1.2");
    EXPECT_EQ (fx->fileName, "x.bin");
    EXPECT_EQ (fx->group, factory->getGroups()[0].get());
    EXPECT_EQ (fx->prototype, nullptr);
    EXPECT_EQ (fx->description, "");
    EXPECT_EQ (factory->getEffect (0x00030000)->description, "");                // the dropped "Old" had one
    // Trimmed before translation: the other order would leave a blank after the marker. The short
    // name isn't translated, and the missing description above stays empty instead of becoming a
    // lone marker.
    EXPECT_EQ (factory->getGroups()[0]->name, "~Stomp");
    EXPECT_EQ (factory->getGroups()[0]->shortName, "Stmp");
    EXPECT_EQ (factory->getGroups()[0]->colour, 0xff00cc00u);
    EXPECT_EQ (factory->getGroups()[0]->id, 1);
}

TEST_F (QorEffectFactoryRules, ParameterAttributesAreReadByTheirRules)
{
    const auto& fx = factory->getEffect (0x00070000);
    ASSERT_EQ (fx->parameters.size(), 4u);
    const auto& p = *fx->parameters[0];
    EXPECT_EQ (p.owner, fx.get());
    // Integers are read as decimal from the leading digits: blanks before and letters after are
    // ignored, giving -12, and the maximum FFFFFFFF has no decimal digit to start with, giving 0.
    EXPECT_EQ (p.number, -12);
    EXPECT_EQ (p.maximum, 0);
    EXPECT_EQ (p.defaultStep, 7);
    EXPECT_EQ (p.value, 0.0);
    EXPECT_EQ (p.displayOffset, -1.5);
    // Steps keep one decimal, so 0.25 becomes 0.2 and, further down, 0.123 becomes 0.1; a missing
    // step counts as 1.0.
    EXPECT_EQ (p.displayStep, 0.2);
    EXPECT_EQ (p.label, "dB");
    EXPECT_EQ (p.tempoCount, 16);
    EXPECT_FALSE (p.automatable);
    EXPECT_TRUE (p.invisible && p.noZero && p.offOn && p.blackBack);
    EXPECT_EQ (p.p, 3);
    EXPECT_EQ (p.pd, 4);
    EXPECT_EQ (p.description, "~Sets it.");
    // The later list element replaces the earlier one, and blanks around its items are removed.
    EXPECT_EQ (p.listText, "3,4,5");
    // Values and texts are paired by index, so the unreadable x is kept as 0; skipping it would
    // shift the pairing.
    EXPECT_EQ (p.enumValues, (std::vector<std::int32_t> { 4, 0 }));
    EXPECT_EQ (p.enumTexts, (std::vector<juce::String> { "Four", "Zero" }));

    EXPECT_EQ (fx->parameters[1]->displayStep, 0.1);
    EXPECT_EQ (fx->parameters[2]->displayStep, 0.1);
    EXPECT_EQ (fx->parameters[3]->displayStep, 1.0);
    EXPECT_TRUE (fx->parameters[3]->automatable);
    EXPECT_EQ (fx->parameters[3]->type, 0);
}

TEST_F (QorEffectFactoryRules, GroupsWithoutShownEffectsAreDroppedWithTheirEffects)
{
    EXPECT_EQ (factory->getGroups()[1]->id, 4);
    EXPECT_EQ (factory->getEffect (0x00500100), nullptr);
    EXPECT_NE (factory->getEffect (0x10000000), nullptr); // hidden, but in a group with a shown effect
    EXPECT_EQ (factory->getEffect (0), nullptr);          // id 0 inside a group with an id
    // Seven distinct nonzero ids from the first group plus two from the rack group; id 0 is listed
    // in its group but not registered here.
    EXPECT_EQ (factory->getEffects().size(), 9u);
}

TEST_F (QorEffectFactoryRules, EveryRegisteredEntryHasNoDspLoadAndZeroValues)
{
    for (const auto& [id, fx] : factory->getEffects())
    {
        EXPECT_EQ (fx->dspLoad, -1.0) << id;
        for (size_t i = 0; i < fx->parameters.size(); ++i)
        {
            // Indexes 0 and 3 are the splitter's two bypass switches, which are set while the
            // other values start at 0. The load of -1 holds even for Keep, whose element gives
            // 0.25.
            const bool bypassSwitch = id == effectTypeIds::splitter && (i == 0 || i == 3);
            EXPECT_EQ (fx->parameters[i]->value, bypassSwitch ? 1.0 : 0.0) << id << " " << i;
        }
    }
}

TEST_F (QorEffectFactoryRules, SplitterEntryIsOnWithBothBranchesBypassed)
{
    const auto& splitter = factory->getEffect (effectTypeIds::splitter);
    ASSERT_NE (splitter, nullptr);
    EXPECT_EQ (splitter->on, 1.0f);
    EXPECT_EQ (splitter->branchCount, 2);
    EXPECT_EQ (splitter->parameters[0]->value, 1.0);
    EXPECT_EQ (splitter->parameters[3]->value, 1.0);

    // Works on a copy to leave the catalogue entry alone. The reset brings both switches to 0,
    // showing that the 1.0 above comes from registration and not from their defaults.
    const auto fresh = QorEffectInfo::clone (*splitter);
    fresh->resetToDefaults();
    EXPECT_EQ (fresh->parameters[0]->value, 0.0);
    EXPECT_EQ (fresh->parameters[3]->value, 0.0);
}

TEST_F (QorEffectFactoryRules, GetEffectFallsBackAndOtherwiseGivesTheSharedEmptyPointer)
{
    EXPECT_EQ (factory->getEffect (0x7777, effectTypeIds::unknownEffect)->name, "Unknown Effect");
    const auto& none1 = factory->getEffect (0x7777);
    const auto& none2 = factory->getEffect (0x7778, 0x7779);
    EXPECT_EQ (none1, nullptr);
    // Results are references, so misses have to refer to one lasting empty pointer and not to a
    // temporary; equal addresses show that.
    EXPECT_EQ (&none1, &none2);
}

TEST (QorEffectFactory, MissingOrMalformedDocumentGivesAnEmptyCatalogue)
{
    // Null means no resource at all, followed by an empty, a truncated and a non-XML document.
    // Even the fallback id finds nothing then, while the blank icon is there without a usable
    // document.
    for (const char* text : { (const char*) nullptr, "", "<effects><group", "not xml at all" })
    {
        FixtureResources resources;
        if (text != nullptr)
            resources.setText (QorEffectFactory::catalogueResource, text);
        const QorEffectFactory factory (nullptr, resources.provider());
        EXPECT_TRUE (factory.getGroups().empty());
        EXPECT_TRUE (factory.getEffects().empty());
        EXPECT_EQ (factory.getEffect (1, effectTypeIds::unknownEffect), nullptr);
        EXPECT_EQ (factory.getBlankIcon().getWidth(), 16);
        EXPECT_EQ (factory.getBlankIcon().getHeight(), 12);
    }
}

TEST (QorEffectFactory, IconStripsHoldTheIconAndItsShadow)
{
    FixtureResources resources;
    resources.setText (QorEffectFactory::catalogueResource, R"(<effects><group id="2" name="Amp">
        <effect id="0x000E0700" name="R" ver="1"/><effect id="0x000E0800" name="Cali" ver="1"/>
        <effect id="0x00030000" name="Short" ver="1"/><effect id="0x00050000" name="Garbage" ver="1"/>
        <effect id="0x00040000" name="NoTableEntry" ver="1"/></group></effects>)");

    juce::Image icon (juce::Image::ARGB, 3, 2, true, juce::SoftwareImageType());
    icon.setPixelAt (0, 0, juce::Colour (0xffff0000));
    icon.setPixelAt (1, 0, juce::Colour (0x31000000u | 0x00ffffffu)); // at the threshold: shadowed
    icon.setPixelAt (2, 0, juce::Colour (0x30ffffffu));               // below it: kept
    resources.blocks[985] = pngOf (icon);
    resources.setText (1053, "\x89PNG");
    resources.setText (1054, "this is not an image");

    const QorEffectFactory factory (nullptr, resources.provider());
    for (QorEffectTypeId sharing : { 0x000E0700, 0x000E0800 })
    {
        const auto strip = factory.getIconStrip (sharing);
        ASSERT_TRUE (strip.isValid()) << sharing;
        // Twice the icon's width: the icon on the left, its shadow on the right, so the shadow of
        // pixel x is at x + 3. Alpha 0xff and 0x31 both turn into 0x80 there, while 0x30 and 0
        // stay as they were.
        EXPECT_EQ (strip.getWidth(), 6);
        EXPECT_EQ (strip.getHeight(), 2);
        EXPECT_EQ (strip.getPixelAt (0, 0).getARGB(), 0xffff0000u);
        EXPECT_EQ (strip.getPixelAt (3, 0).getARGB(), 0x80000000u);
        EXPECT_EQ (strip.getPixelAt (4, 0).getAlpha(), 0x80);
        EXPECT_EQ (strip.getPixelAt (5, 0).getAlpha(), 0x30);
        EXPECT_EQ (strip.getPixelAt (3, 1).getAlpha(), 0);
    }
    EXPECT_FALSE (factory.getIconStrip (0x00030000).isValid());
    EXPECT_FALSE (factory.getIconStrip (0x00050000).isValid());
    EXPECT_FALSE (factory.getIconStrip (0x00040000).isValid());
    EXPECT_NE (factory.getEffect (0x00040000), nullptr);
}

TEST (QorEffectFactory, OpaqueIconsGetAnOpaqueBlackShadow)
{
    juce::Image icon (juce::Image::RGB, 2, 2, true, juce::SoftwareImageType());
    icon.clear (icon.getBounds(), juce::Colour (0xff336699));
    const auto strip = QorIconStrip::fromImageData (pngOf (icon));
    ASSERT_TRUE (strip.isValid());
    EXPECT_EQ (strip.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (strip.getPixelAt (1, 1).getARGB(), 0xff336699u);
    // Column 3 holds the shadow of column 1, as each half is 2 pixels wide. An icon without an
    // alpha channel gets a fully opaque shadow, unlike the half-transparent one in the test above.
    EXPECT_EQ (strip.getPixelAt (3, 1).getARGB(), 0xff000000u);
}
} // namespace
