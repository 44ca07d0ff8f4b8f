/*
 * Builds the effect catalogue from an XML resource and answers lookups by type id. The constructor
 * calls load, which turns each group element into a group with its effects and their parameters,
 * then passes it to registerGroup to be kept, indexed and given icons. Groups and the id index
 * share ownership of the effects, while parameters and effects point back to their parent by plain
 * address. A missing or unparsable document leaves the factory empty. Separately,
 * createDefaultRawPreset writes the bytes of an empty preset.
 */
#include "effects/model/QorEffectFactory.h"

#include "common/core/MathUtil.h"
#include "common/core/ResourceStore.h"
#include "effects/model/QorEffectIconTable.h"
#include "effects/model/QorIconStrip.h"
#include "effects/model/QorTranslation.h"

#include <cmath>

namespace qor
{
namespace
{
// ---- Attribute readers of the catalogue document. Absent or malformed values read as the
// given default, and text that is not a number reads 0.

// True when the first character after leading white space is t, T, y, Y or 1.
bool readBool (const juce::XmlElement& e, const char* name, bool fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    // The fallback covers only an absent attribute. A present but empty one yields a null
    // character here and reads false, even where the default is true; " yes" reads true and "on"
    // reads false.
    const auto c = e.getStringAttribute (name).trimStart()[0];
    return c == 't' || c == 'T' || c == 'y' || c == 'Y' || c == '1';
}

// Optional white space, an optional sign and decimal digits; stops at anything else.
std::int32_t readDecimal (const juce::XmlElement& e, const char* name, std::int32_t fallback = 0)
{
    if (! e.hasAttribute (name))
        return fallback;
    const auto text = e.getStringAttribute (name);
    auto p = text.getCharPointer();
    // The terminating null is neither white space nor a digit, so both loops stop at the end of
    // the text. "-12dB" gives -12, a lone "-" gives 0, and "4294967295" wraps to -1.
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    std::uint32_t value = 0; // wraps like 32-bit arithmetic on overflow
    while (juce::CharacterFunctions::isDigit (*p))
        value = value * 10u + (std::uint32_t) (p.getAndAdvance() - '0');
    return (std::int32_t) (negative ? 0u - value : value);
}

// An absent attribute reads 0, which for an effect's version makes readGroup skip the effect.
std::uint32_t readHex (const juce::XmlElement& e, const char* name)
{
    return e.hasAttribute (name) ? parseLooseHex (e.getStringAttribute (name)) : 0u;
}

double readNumber (const juce::XmlElement& e, const char* name, double fallback)
{
    return e.hasAttribute (name) ? e.getStringAttribute (name).getDoubleValue() : fallback;
}

juce::String readTranslatedIfNotEmpty (const juce::XmlElement& e, const char* name)
{
    const auto text = e.getStringAttribute (name).trim();
    return text.isEmpty() ? text : QorTranslation::translate (text);
}

// The owner's address is stored in the parameter, so the effect must already be at its final place
// on the heap, as it is in readEffect.
std::shared_ptr<QorParamInfo> readParam (const juce::XmlElement& xml, QorEffectInfo& owner)
{
    auto p = std::make_shared<QorParamInfo>();
    p->owner = &owner;
    p->value = 0.0; // catalogue values are not defaults: new effects get those from resetToDefaults
    p->name = xml.getStringAttribute ("name");
    p->number = readDecimal (xml, "idx");
    p->type = readDecimal (xml, "type");
    p->invisible = readBool (xml, "invisible", false);
    p->offOn = readBool (xml, "off_on", false);
    p->maximum = readDecimal (xml, "max");
    p->defaultStep = readDecimal (xml, "def");
    p->displayOffset = readNumber (xml, "disp", 0.0);
    // 0.25 becomes 2.5, rounds to 2 and gives 0.2, while 0.75 becomes 7.5, rounds to 8 and gives
    // 0.8. A step of 0.04 ends up as 0.
    p->displayStep = cmn::roundHalfEven (readNumber (xml, "step", 1.0) * 10.0) / 10.0; // one decimal, ties to even
    p->noZero = readBool (xml, "no_zero", false);
    p->automatable = readBool (xml, "auto", true);
    p->p = readDecimal (xml, "p");
    p->blackBack = readBool (xml, "black_back", false);
    p->pd = readDecimal (xml, "pd");
    p->tempoCount = readDecimal (xml, "tempo");
    p->label = xml.getStringAttribute ("label");
    p->description = readTranslatedIfNotEmpty (xml, "desc");

    for (const auto* child : xml.getChildIterator())
    {
        if (child->hasTagName ("list"))
        {
            // Inner spaces go as well, so "A, B C" becomes "A,BC". If there are several list
            // elements, the last one wins.
            p->listText = child->getStringAttribute ("val").trim().removeCharacters (" ");
        }
        else if (child->hasTagName ("enum"))
        {
            // The two vectors run in parallel: a value and its text share the same index, so they
            // must be appended together.
            p->enumValues.push_back (readDecimal (*child, "val"));
            p->enumTexts.push_back (child->getStringAttribute ("disp"));
        }
    }
    return p;
}

std::shared_ptr<QorEffectInfo> readEffect (const juce::XmlElement& xml, QorGroupInfo& group)
{
    auto fx = std::make_shared<QorEffectInfo>();
    fx->group = &group;
    fx->typeId = (QorEffectTypeId) readHex (xml, "id");
    fx->name = xml.getStringAttribute ("name");
    fx->visible = readBool (xml, "vis", true);
    fx->alwaysOn = readBool (xml, "always_on", false);
    fx->version = readHex (xml, "ver");
    fx->dspLoad = readNumber (xml, "dsp", 0.0);
    fx->stereo = readBool (xml, "stereo", false);
    fx->description = readTranslatedIfNotEmpty (xml, "desc");
    // Without the attribute the count keeps the value QorEffectInfo gave it; with it, a negative
    // number becomes 0 and a large one is cut to maxBranches.
    if (xml.hasAttribute ("split"))
        fx->branchCount = juce::jlimit<std::int32_t> (0, QorEffectInfo::maxBranches, readDecimal (xml, "split"));
    // Read as a number, unlike the other switches: "2" counts as true, but the text "true" reads 0
    // and counts as false.
    fx->instrument = readDecimal (xml, "instr") != 0;
    fx->flags = readHex (xml, "flags");
    fx->fileVersion = xml.getStringAttribute ("file_ver");
    fx->fileName = xml.getStringAttribute ("file_name");

    for (const auto* child : xml.getChildIterator())
        if (child->hasTagName ("param"))
            fx->parameters.push_back (readParam (*child, *fx));

    // Runs last, once the branch count and all parameters have been read.
    fx->convertOffSplitter();
    return fx;
}

std::shared_ptr<QorGroupInfo> readGroup (const juce::XmlElement& xml)
{
    auto group = std::make_shared<QorGroupInfo>();
    group->id = readDecimal (xml, "id");
    group->name = QorTranslation::translate (xml.getStringAttribute ("name").trim());
    group->shortName = xml.getStringAttribute ("s_name");
    group->colour = readHex (xml, "colour");

    // The highest version of an id wins and keeps the position of the id's first occurrence.
    std::map<QorEffectTypeId, int> positionOf;
    auto& items = group->effects.items;
    for (const auto* child : xml.getChildIterator())
    {
        if (! child->hasTagName ("effect"))
            continue;
        auto fx = readEffect (*child, *group);
        // Skipped before the lookup, so an effect without a version can't claim the position of
        // its id.
        if (fx->version == 0)
            continue;
        const auto known = positionOf.find (fx->typeId);
        if (known == positionOf.end())
        {
            // The size before the add is the index at which the effect lands. If versions 1, 3 and
            // 2 of an id arrive in that order, 3 replaces 1 in its place and 2 is dropped; an
            // equal version also leaves the earlier one.
            positionOf.emplace (fx->typeId, items.size());
            items.add (std::move (fx));
        }
        else if (fx->version > items.getReference (known->second)->version)
        {
            items.set (known->second, std::move (fx));
        }
    }
    return group;
}
} // namespace

QorEffectFactory::QorEffectFactory (QorCatalogueOwner* ownerToUse, ResourceProvider resources)
    : owner (ownerToUse),
      blankIcon (juce::Image::ARGB, 16, 12, true, juce::SoftwareImageType())
{
    // An empty provider falls back to the program's own resources; a caller can pass one to supply
    // a different catalogue and icons.
    if (! resources)
        resources = [] (int number, juce::MemoryBlock& dest) { return cmn::loadResource (number, dest); };
    load (resources);
}

QorEffectFactory::~QorEffectFactory()
{
    groups.clear();
    effects.clear();
}

void QorEffectFactory::load (const ResourceProvider& resources)
{
    juce::MemoryBlock bytes;
    // Bytes left by a failed read are discarded, so they can't be parsed as a catalogue.
    if (! resources (catalogueResource, bytes))
        bytes.reset();
    const auto root = juce::XmlDocument::parse (bytes.toString());
    if (root == nullptr)
        return;

    // Document order matters, because registerGroup lets a later group replace an earlier one's
    // index entry for the same id.
    for (const auto* child : root->getChildIterator())
        if (child->hasTagName ("group"))
            registerGroup (readGroup (*child), resources);
}

void QorEffectFactory::registerGroup (const std::shared_ptr<QorGroupInfo>& group, const ResourceProvider& resources)
{
    const auto& items = group->effects.items;
    // This also holds for a group with no effects at all, so empty groups are dropped too.
    if (std::none_of (items.begin(), items.end(), [] (const auto& fx) { return fx->visible; }))
        return; // a group without a shown effect is dropped with all its effects

    groups.push_back (group);
    for (const auto& fx : items)
    {
        // Type id 0 is indexed only from group 0. Elsewhere the effect stays in its group's list
        // but can't be found through getEffect.
        if (fx->typeId == 0 && group->id != 0)
            continue;
        effects[fx->typeId] = fx;
        // Overwrites the load read from the catalogue, so an indexed effect holds -1.0 until
        // something else sets it.
        fx->dspLoad = -1.0;

        if (const int iconResource = QorEffectIconTable::getResource (fx->typeId); iconResource != 0)
        {
            juce::MemoryBlock imageBytes;
            if (! resources (iconResource, imageBytes))
                imageBytes.reset();
            // An invalid strip gets no entry, so getIconStrip returns a null image for that id
            // unless an earlier one was stored.
            if (auto strip = QorIconStrip::fromImageData (imageBytes); strip.isValid())
                iconStrips[fx->typeId] = strip;
        }
    }
}

const std::shared_ptr<QorEffectInfo>& QorEffectFactory::getEffect (QorEffectTypeId id, QorEffectTypeId fallbackId) const
{
    // Static because the method returns a reference, which must stay valid when nothing is found.
    // A fallbackId of 0 means no fallback, so the effect with id 0 can be reached only through the
    // first argument.
    static const std::shared_ptr<QorEffectInfo> none;
    if (const auto it = effects.find (id); it != effects.end())
        return it->second;
    if (fallbackId != 0)
        if (const auto it = effects.find (fallbackId); it != effects.end())
            return it->second;
    return none;
}

juce::Image QorEffectFactory::getIconStrip (QorEffectTypeId id) const
{
    const auto it = iconStrips.find (id);
    return it != iconStrips.end() ? it->second : juce::Image();
}
std::shared_ptr<QorRawPresetData> QorEffectFactory::createDefaultRawPreset()
{
    // The preset byte form with every field at its default: marker 1, format version 2, the name,
    // empty description and third text, six zero aux values, selection 0, no effects, tempo
    // mode 0 (follow the host) and 120 bpm.
    juce::MemoryOutputStream out;
    // The fields carry no tags, so the order and width of these writes are the format. Integers
    // take 4 bytes and strings end in a null byte: 8 + 13 + 1 + 1 + 32 + 8 makes 63 bytes.
    out.writeInt (1);
    out.writeInt (2);
    out.writeString ("Empty Preset");
    out.writeString ({});
    out.writeString ({});
    for (int i = 0; i < 2 + 4 + 1 + 1; ++i) // two float bit patterns, four ints, selection, count
        out.writeInt (0);
    out.writeInt (0);
    out.writeInt (120);
    return std::make_shared<QorRawPresetData> (out.getData(), out.getDataSize());
}

} // namespace qor
