// The built-in effects catalogue document, written from the catalogue table.
#include "resources/generator/EffectCatalogueTable.h"
#include "resources/generator/Generator.h"

namespace qor::resgen
{
namespace
{
using namespace catalogue;

// Gives every id the fixed form "0x" plus eight upper-case digits. The calls after toHexString act
// on the digits alone, before the prefix is joined on, so the x stays lower case: 0x000B0200 goes
// from "b0200" to "0x000B0200".
juce::String hexId (std::uint32_t id)
{
    return "0x" + juce::String::toHexString ((juce::int64) id).paddedLeft ('0', 8).toUpperCase();
}

juce::XmlElement* addParam (juce::XmlElement& effect, const Param& p)
{
    auto* xml = effect.createNewChildElement ("param");
    xml->setAttribute ("name", p.name);
    xml->setAttribute ("idx", p.idx);
    xml->setAttribute ("type", p.type);
    xml->setAttribute ("max", p.max);
    xml->setAttribute ("def", p.def);
    // From here on an attribute is written only when it departs from its neutral value, so whoever
    // reads the document has to supply the default: no "auto" means automatable, no "invisible"
    // means visible.
    if (p.disp != nullptr)
        xml->setAttribute ("disp", p.disp);
    if (p.step != nullptr)
        xml->setAttribute ("step", p.step);
    if (p.label != nullptr)
        xml->setAttribute ("label", p.label);
    if (p.tempo != 0)
        xml->setAttribute ("tempo", p.tempo);
    if (p.invisible)
        xml->setAttribute ("invisible", "1");
    if (! p.automatable)
        xml->setAttribute ("auto", "0");
    xml->setAttribute ("desc", p.desc);
    for (const auto& c : p.choices)
    {
        auto* e = xml->createNewChildElement ("enum");
        e->setAttribute ("val", c.value);
        // Wrapping the bytes in CharPointer_UTF8 makes juce::String decode them as UTF-8; its
        // plain char constructor expects ASCII.
        e->setAttribute ("disp", juce::String (juce::CharPointer_UTF8 (c.text.c_str())));
    }
    return xml;
}

void addEffect (juce::XmlElement& group, const Effect& fx)
{
    auto* xml = group.createNewChildElement ("effect");
    xml->setAttribute ("id", hexId (fx.id));
    xml->setAttribute ("name", fx.name);
    // Follows the same rule as the parameters: "vis", "always_on" and "split" appear only for
    // effects that need them.
    if (! fx.shown)
        xml->setAttribute ("vis", "0");
    xml->setAttribute ("ver", "0x00000001");
    xml->setAttribute ("dsp", "0.0");
    xml->setAttribute ("stereo", fx.stereo ? "yes" : "no");
    if (fx.alwaysOn)
        xml->setAttribute ("always_on", "yes");
    if (fx.split != 0)
        xml->setAttribute ("split", fx.split);
    xml->setAttribute ("desc", fx.desc);
    for (const auto& p : fx.params)
        addParam (*xml, p);
}

juce::MemoryBlock effectCatalogue (const Request&)
{
    juce::XmlElement root ("effects");
    for (const auto& g : groups())
    {
        auto* xml = root.createNewChildElement ("group");
        xml->setAttribute ("id", g.id);
        xml->setAttribute ("name", g.name);
        xml->setAttribute ("s_name", g.shortName);
        if (g.colour != nullptr)
            xml->setAttribute ("colour", g.colour);
        for (const auto& fx : g.effects)
            addEffect (*xml, fx);
    }
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    const auto text = root.toString (format);
    // The byte count leaves out the terminating null. The block takes its own copy, which it must,
    // because text is destroyed on return.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

const Registration reg ("effectCatalogue", effectCatalogue);
} // namespace
} // namespace qor::resgen
