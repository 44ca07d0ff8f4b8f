#pragma once

#include "effects/model/QorCtrlBinding.h"
#include "effects/model/QorEffectTypeId.h"
#include "effects/model/QorParamInfo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qor
{
class QorEffectFactory;
class QorGroupInfo;

/** One effect instance: its type, switch, parameters, controller bindings and, for a splitter,
    its branches. Catalogue entries are such records, and every other record starts as a clone
    of one. Always held by std::shared_ptr.

    Only the two binding lists have locks (each its own recursive lock, taken list 1 before
    list 2 and never both at once). Everything else is unguarded: whoever changes a record that
    others read serialises that change with them. */
class QorEffectInfo : public std::enable_shared_from_this<QorEffectInfo>
{
public:
    static constexpr int maxBranches = 4;
    /** Highest favourites rank. */
    static constexpr std::int32_t maxRank = 9;

    QorEffectInfo() = default;
    virtual ~QorEffectInfo() = default;
    QorEffectInfo (const QorEffectInfo&) = delete;
    QorEffectInfo& operator= (const QorEffectInfo&) = delete;

    /** A deep copy: parameters and branch effects are copied, the memory blocks shared, rank and
        branch count clamped. The clone's prototype names the catalogue entry at the root, and the
        clone is visible even when its source is not. */
    static std::shared_ptr<QorEffectInfo> clone (const QorEffectInfo& source);

    /** Structural equality: type, switch, parameter types and rounded values, branches
        (recursively) and controller bindings. Names, texts and versions are not compared. */
    bool isSameAs (const std::shared_ptr<QorEffectInfo>& other) const;

    /** Both binding lists hold equal bindings in the same order. */
    bool hasSameCtrlBindings (const std::shared_ptr<QorEffectInfo>& other) const;

    /** Every parameter except memory blocks back to its default; on when always-on or typed. */
    void resetToDefaults();

    /** Removes every binding of a slot from one of this record's two lists and clears the bound
        flags those bindings had set. */
    void removeCtrlBindings (juce::Array<QorCtrlBinding>& list, juce::CriticalSection& lock, std::int32_t slot);

    /** Applies a controller value x (0..1) through the first binding of slot in one of this
        record's two lists; returns true when the target changed. List 1 sets the switch by
        x >= 0.5, list 2 toggles it; parametersOnly leaves the switch alone. */
    bool applyCtrlValue (juce::Array<QorCtrlBinding>& list, juce::CriticalSection& lock,
                         std::int32_t slot, float x, bool parametersOnly);

    /** Appends a binding to one of this record's lists and sets the bound flag it implies. */
    void addCtrlBinding (juce::Array<QorCtrlBinding>& list, juce::CriticalSection& lock, const QorCtrlBinding& binding);

    /** Appends one record for this effect and its branch effects (the preset byte form). */
    void writeToStream (juce::OutputStream& out) const;

    /** Reads one record with its branches, laying the stored values over a clone of the
        catalogue entry of the stored type (the placeholder entry for an unknown type).
        Returns an empty pointer when the data is truncated or malformed (error, when given,
        says why) or when the catalogue has no placeholder. Never allocates more than the
        stream holds. */
    static std::shared_ptr<QorEffectInfo> readFromStream (const std::shared_ptr<QorEffectFactory>& catalogue,
                                                          juce::InputStream& in, std::int32_t formatVersion,
                                                          juce::String* error = nullptr);

    /** An off splitter becomes an on splitter whose branches are all bypassed: the splitter model
        always runs, and passes neither branch through its bypass switches instead. */
    void convertOffSplitter() noexcept;

    bool isOn() const noexcept { return on > 0.5f; }
    int getNumBranches() const noexcept { return juce::jlimit (0, maxBranches, (int) branchCount); }

    /** The parameter at a position, or nullptr. */
    QorParamInfo* getParameter (int position) const noexcept;

    /** The catalogue entry at the root of this record's prototype chain (itself for an entry). */
    const QorEffectInfo& getCatalogueEntry() const noexcept { return prototype != nullptr ? *prototype : *this; }

    QorGroupInfo* group = nullptr;          // catalogue group of the type; not owned
    QorEffectInfo* prototype = nullptr;     // catalogue entry this was cloned from; null in entries
    std::int32_t externalIndex = -1;        // kept for other parts of the program; copied by clone
    QorEffectTypeId typeId = 0;
    bool visible = true;                    // not copied: every clone is visible
    bool alwaysOn = false;
    std::uint32_t version = 0;
    juce::String name;
    juce::String description;               // translated
    juce::String extraText;                 // empty unless another part of the program sets it
    std::int32_t rank = 0;                  // favourites rank 0..9, 0 = not a favourite
    bool instrument = false;
    bool ownPanel = true;                   // read on the catalogue entry
    std::uint8_t flagByte = 0;              // not copied by clone
    float on = 0.0f;                        // exactly 0.0 or 1.0
    bool onOffBoundByList1 = false;         // list 1 holds a binding that targets the switch
    bool onOffBoundByList2 = false;
    bool genericPanel = false;
    double dspLoad = 0.0;
    bool stereo = false;
    bool extraFlag1 = false;                // kept and copied for other parts of the program
    bool extraFlag2 = false;
    std::uint32_t flags = 0;
    juce::String fileVersion;
    juce::String fileName;
    std::shared_ptr<void> attachment;       // shared with clones, never copied
    std::vector<std::shared_ptr<QorParamInfo>> parameters;
    std::int32_t branchCount = 0;           // 0..4; 2 for the splitter
    std::array<juce::Array<std::shared_ptr<QorEffectInfo>>, maxBranches> branches;
    juce::Array<QorCtrlBinding> ctrlBindings1;
    juce::CriticalSection ctrlLock1;        // guards ctrlBindings1
    juce::Array<QorCtrlBinding> ctrlBindings2;
    juce::CriticalSection ctrlLock2;        // guards ctrlBindings2

private:
    bool& boundFlagFor (const QorCtrlBinding& binding, bool isList1) noexcept;
    bool isList1 (const juce::Array<QorCtrlBinding>& list) const noexcept { return &list == &ctrlBindings1; }
};
} // namespace qor
