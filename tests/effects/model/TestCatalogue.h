/*
 * Feeds an effect factory from an XML text held in memory and makes effects out of its entries.
 * The loader given to the factory answers a single resource number, and newEffect looks an entry
 * up by type id, so the id constants have to equal the id attributes in the text.
 */
#pragma once

#include "effects/model/QorEffectFactory.h"

#include <cstring>
#include <memory>

// A small catalogue document for the record stream tests: one effect of each kind of parameter.
namespace qor::test
{
inline constexpr QorEffectTypeId driveId = 0x000B0200;
inline constexpr QorEffectTypeId delayId = 0x00270000;
inline constexpr QorEffectTypeId irId = 0x003E0000;

// Drive lists idx 2 before idx 1, so position in the text and parameter number differ there. The
// Splitter's maxima and defaults (75, 55, 125, 55, 0) agree with those of makeSplitter.
inline const char* const testCatalogueDocument = R"(<effects>
  <group id="1" name="Stomp" colour="ff00cc00">
    <effect id="0x10000000" name="Unknown Effect" ver="1" vis="0">
      <param name="Level" idx="0" type="1" max="100" def="50" invisible="1"/>
    </effect>
    <effect id="0x00500600" name="Splitter" ver="1" always_on="yes" split="2" stereo="yes">
      <param name="A-Bypass" idx="0" type="3" max="1" def="0"/>
      <param name="A-Pan" idx="1" type="1" max="200" def="75" disp="-100"/>
      <param name="A-Level" idx="2" type="1" max="100" def="55"/>
      <param name="B-Bypass" idx="3" type="3" max="1" def="0"/>
      <param name="B-Pan" idx="4" type="1" max="200" def="125" disp="-100"/>
      <param name="B-Level" idx="5" type="1" max="100" def="55"/>
      <param name="Width" idx="6" type="1" max="100" def="0"/>
    </effect>
    <effect id="0x000B0200" name="Drive" ver="1">
      <param name="Drive" idx="0" type="1" max="100" def="22"/>
      <param name="Mode" idx="2" type="2" max="2" def="0"><enum val="0" disp="A"/><enum val="1" disp="B"/></param>
      <param name="Level" idx="1" type="1" max="100" def="79"/>
    </effect>
    <effect id="0x00270000" name="Delay" ver="1">
      <param name="Time" idx="0" type="5" max="2013" def="454" tempo="16"/>
      <param name="Mix" idx="1" type="1" max="100" def="70"/>
    </effect>
    <effect id="0x003E0000" name="IR" ver="1">
      <param name="IR" idx="0" type="12" max="0" def="0" auto="0"/>
      <param name="Mix" idx="1" type="1" max="100" def="100"/>
    </effect>
  </group>
</effects>)";

inline std::shared_ptr<QorEffectFactory> makeTestCatalogue (const char* document = testCatalogueDocument)
{
    // The loader captures the pointer and not the text, so a document passed in must outlive every
    // call the factory makes to it.
    return std::make_shared<QorEffectFactory> (nullptr, [document] (int number, juce::MemoryBlock& dest)
    {
        if (number != QorEffectFactory::catalogueResource)
            return false;
        // The block takes the characters without the terminating zero.
        dest = juce::MemoryBlock (document, std::strlen (document));
        return true;
    });
}

/** A new effect as the menus make it: a clone of the catalogue entry, reset to its defaults. */
inline std::shared_ptr<QorEffectInfo> newEffect (const QorEffectFactory& catalogue, QorEffectTypeId id)
{
    // The id must be one the catalogue holds, because the lookup's result is dereferenced at once.
    // Resetting the clone leaves the catalogue's own entry as it was.
    auto fx = QorEffectInfo::clone (*catalogue.getEffect (id));
    fx->resetToDefaults();
    return fx;
}
} // namespace qor::test
