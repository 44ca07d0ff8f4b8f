#pragma once

#include "transport/QorRhythmPattern.h"

#include <map>
#include <memory>
#include <vector>

namespace qor
{
struct QorRhythmType;

/** A metronome sound or a drum style, with its patterns in catalogue order. */
struct QorRhythmCategory
{
    QorRhythmType* type = nullptr; // the owning type
    std::int32_t id = 0;
    juce::String name;
    std::vector<std::shared_ptr<QorRhythmPattern>> patterns;
};

/** "Metronome" (1) or "Drums" (2), with its categories in catalogue order. */
struct QorRhythmType
{
    std::int32_t id = 0;
    juce::String name;
    std::vector<std::shared_ptr<QorRhythmCategory>> categories;
};

/**
    The catalogue of every playable rhythm pattern: six metronome sounds of one pattern each and
    ten drum styles of 99 grooves in all, each groove read from a built-in standard MIDI file.
    Built in code on first use and never changed afterwards, so any thread may read it once the
    first call has returned (the transport makes that call at start-up, on the message thread).
*/
class QorRhythmPatterns
{
public:
    static const QorRhythmPatterns& getInstance();

    /** A copy of the pattern with that id, or of the default pattern for an id no pattern has. */
    static QorRhythmPattern getPatternById (std::int32_t id);
    /** A copy of pattern 101 ("Sound 1", 120 bpm, 4/4, 8 bars). */
    static QorRhythmPattern getDefaultPattern();
    /** Pattern 1201, the first Alternative groove (read-only). */
    static std::shared_ptr<const QorRhythmPattern> getDefaultDrumsPattern();

    /** The shared catalogue objects (read-only), or null for an unknown id. */
    std::shared_ptr<const QorRhythmType> findType (std::int32_t id) const;
    std::shared_ptr<const QorRhythmCategory> findCategory (std::int32_t id) const;
    std::shared_ptr<const QorRhythmPattern> findPattern (std::int32_t id) const;

    const std::vector<std::shared_ptr<QorRhythmType>>& getTypes() const noexcept { return types; }
    int getNumPatterns() const noexcept { return (int) patternsById.size(); }
    int getNumCategories() const noexcept { return (int) categoriesById.size(); }

    /** The display text of a pattern: " 4 / 4,  120  bpm,  8 bar(s)", or with a source name
        "name ( 4 / 4,  120  bpm ),  8 bar(s)". */
    static juce::String makeName (const juce::String& sourceName, int bpm, int numerator, int denominator, int bars);

private:
    QorRhythmPatterns();
    std::shared_ptr<QorRhythmPattern> addPattern (QorRhythmCategory& category, std::int32_t id, int bpm, int numerator,
                                                  int denominator, int bars, std::int32_t midiResource,
                                                  const juce::String& sourceName);
    void addType (const std::shared_ptr<QorRhythmType>& type);

    std::vector<std::shared_ptr<QorRhythmType>> types;
    std::map<std::int32_t, std::shared_ptr<QorRhythmType>> typesById;
    std::map<std::int32_t, std::shared_ptr<QorRhythmCategory>> categoriesById;
    std::map<std::int32_t, std::shared_ptr<QorRhythmPattern>> patternsById;
    std::shared_ptr<QorRhythmPattern> defaultPattern, defaultDrumsPattern;
};
} // namespace qor
