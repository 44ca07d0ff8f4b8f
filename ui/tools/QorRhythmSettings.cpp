/*
 * Carries the rhythm page's two patterns to and from keyed values in an XML properties file. On
 * the way in, load parses the file and passes its values to read, which checks ids and limits
 * numbers before they reach the patterns. On the way out, save lays the keys from write over what
 * the file already holds and writes only if that changed something. Call load before the first
 * save, because only load moves a damaged file aside.
 */
#include "ui/tools/QorRhythmSettings.h"

#include "common/app/AppBase.h"
#include "common/core/GuardedXmlReader.h"
#include "common/core/WriteDataToFile.h"
#include "transport/QorRhythmPatterns.h"

namespace qor
{
namespace
{
constexpr const char* propertiesTag = "PROPERTIES";

/** The catalogue pattern with that id when it is of the type, else the fallback's. */
QorRhythmPattern storedPattern (int id, int type, int fallbackId)
{
    const auto found = QorRhythmPatterns::getInstance().findPattern (id);
    return QorRhythmPatterns::getPatternById (found != nullptr && found->typeId == type ? id : fallbackId);
}

double clampDb (double value) noexcept
{
    return juce::jlimit (QorRhythmSettings::minDb, QorRhythmSettings::maxDb, value);
}
} // namespace

QorRhythmSettings::QorRhythmSettings()
    : metronome (QorRhythmPatterns::getDefaultPattern()),
      drums (*QorRhythmPatterns::getDefaultDrumsPattern())
{
}

// Tries 32, 16, 8, 4 and 2 in turn and takes the first that fits, so 7 gives 4, 12 gives 8 and 100
// gives 32. One, zero and negative values fall through the loop and give 1.
int QorRhythmSettings::snapDenominatorDown (int denominator) noexcept
{
    for (int power = 32; power >= 2; power /= 2)
        if (denominator >= power)
            return power;
    return 1;
}

void QorRhythmSettings::read (const juce::PropertySet& stored)
{
    const auto type = stored.getIntValue (typeKey, typeId);
    // A number that is neither of the two known types makes the metronome current, whatever typeId
    // was before.
    typeId = type == QorRhythmPattern::metronomeType || type == QorRhythmPattern::drumsType ? type : QorRhythmPattern::metronomeType;

    // The id has to be handled first, since it replaces the whole pattern; the lines below then
    // use the new pattern's values as their defaults. With a stored id but no stored tempo, the
    // tempo is the catalogue pattern's, not the one held before the call.
    if (stored.containsKey (metroIdKey))
        metronome = storedPattern (stored.getIntValue (metroIdKey), QorRhythmPattern::metronomeType,
                                   QorRhythmPatterns::getDefaultPattern().id);
    metronome.bpm = juce::jlimit (minBpm, maxBpm, stored.getIntValue (metroBpmKey, metronome.bpm));
    metronome.numerator = juce::jlimit (1, maxNumerator, stored.getIntValue (metroNumeratorKey, metronome.numerator));
    metronome.denominator = snapDenominatorDown (stored.getIntValue (metroDenominatorKey, metronome.denominator));
    metronome.accent = stored.getBoolValue (metroAccentKey, metronome.accent);
    metronome.gainDb = clampDb (stored.getDoubleValue (metroGainKey, metronome.gainDb));
    metronome.pan = (float) juce::jlimit (-1.0, 1.0, stored.getDoubleValue (metroPanKey, metronome.pan));

    // Same order as for the metronome: the groove is replaced first, then its mix values are laid
    // over it.
    if (stored.containsKey (drumsIdKey))
        drums = storedPattern (stored.getIntValue (drumsIdKey), QorRhythmPattern::drumsType,
                               QorRhythmPatterns::getDefaultDrumsPattern()->id);
    drums.gainDb = clampDb (stored.getDoubleValue (drumsGainKey, drums.gainDb));
    drums.pan = (float) juce::jlimit (-1.0, 1.0, stored.getDoubleValue (drumsPanKey, drums.pan));
    drums.reverb = (float) juce::jlimit (0.0, 1.0, stored.getDoubleValue (drumsReverbKey, drums.reverb));
    drums.bassDb = clampDb (stored.getDoubleValue (drumsBassKey, drums.bassDb));
    drums.trebleDb = clampDb (stored.getDoubleValue (drumsTrebleKey, drums.trebleDb));
}

void QorRhythmSettings::write (juce::PropertySet& target) const
{
    target.setValue (typeKey, typeId);
    target.setValue (metroIdKey, metronome.id);
    target.setValue (metroBpmKey, metronome.bpm);
    target.setValue (metroNumeratorKey, metronome.numerator);
    target.setValue (metroDenominatorKey, metronome.denominator);
    target.setValue (metroAccentKey, metronome.accent);
    target.setValue (metroGainKey, metronome.gainDb);
    target.setValue (metroPanKey, (double) metronome.pan);
    target.setValue (drumsIdKey, drums.id);
    target.setValue (drumsGainKey, drums.gainDb);
    target.setValue (drumsPanKey, (double) drums.pan);
    target.setValue (drumsReverbKey, (double) drums.reverb);
    target.setValue (drumsBassKey, drums.bassDb);
    target.setValue (drumsTrebleKey, drums.trebleDb);
}

juce::File QorRhythmSettings::getDefaultFile()
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getAppDataFile (fileName, fileSuffix, false) : juce::File();
}

bool QorRhythmSettings::load (const juce::File& file)
{
    // An empty File is what getDefaultFile returns without an application, so that case ends here
    // as "nothing read".
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    // A damaged file must neither reach JUCE's recursive parser nor be overwritten with the
    // defaults at the next save: it is kept beside, and the user is told once.
    juce::Result error = juce::Result::ok();
    const auto root = cmn::GuardedXmlReader::parsePropertiesFile (file, error);
    if (root == nullptr)
    {
        const auto movedTo = cmn::GuardedXmlReader::moveAside (file);
        if (auto* app = cmn::AppBase::getInstance())
            app->showErrorMessage (juce::Result::fail (cmn::GuardedXmlReader::setAsideMessage (file, movedTo, error)));
        return false;
    }

    juce::PropertySet stored;
    stored.restoreFromXml (*root);
    // Reached only after a successful parse, so a failed load leaves every member as it was.
    read (stored);
    return true;
}

// False covers both "nothing to write" and a refused path, and neither touches the error; only a
// failed write can fill it in.
bool QorRhythmSettings::save (const juce::File& file, juce::Result* error) const
{
    if (file == juce::File() || file.isDirectory())
        return false;

    // Other keys in the file are kept; a file that does not read as settings is replaced (a
    // damaged one was set aside when it was loaded).
    juce::PropertySet stored;
    if (file.existsAsFile())
    {
        juce::Result readError = juce::Result::ok();
        if (const auto root = cmn::GuardedXmlReader::parsePropertiesFile (file, readError))
            stored.restoreFromXml (*root);
    }

    juce::PropertySet updated;
    updated.addAllPropertiesFrom (stored);
    write (updated);
    // Values are compared in their stored text form, so a number spelled differently in the file
    // counts as a change. The second existence test makes sure a missing file is written even when
    // there is nothing to compare it with.
    if (file.existsAsFile() && updated.getAllProperties() == stored.getAllProperties())
        return false;

    const auto xml = updated.createXml (propertiesTag);
    const auto text = xml->toString();
    return cmn::writeDataToFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), error);
}
} // namespace qor
