// The looper's configuration file "looper.cfg": its settings and its layers, read while the
// looper is built and written when it goes.
#include "common/core/GuardedXmlReader.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "transport/looper/QorLooper.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
constexpr auto keyLoopLength = "looper.loop.len";
constexpr auto keyStartOnSignal = "looper.start.on.signal";
constexpr auto keyThreshold = "looper.threshold";
constexpr auto keyRhythmSync = "looper.rhythm.sync";
constexpr auto keyInputLevel = "looper.in.level";
constexpr auto keyInputPan = "looper.in.pan";
constexpr auto keyLayers = "looper.layers";
constexpr juce::uint32 missingColour = 0xFFFF4500;

juce::PropertiesFile::Options configOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.processLock = nullptr;
    return options;
}

juce::File configFile()
{
    auto* services = QorEngineServices::getInstalled();
    return services != nullptr ? services->getAppDataFile ("looper", "cfg", false) : juce::File();
}

/** The configuration through the guarded reader: a file that fails it is set aside, never
    overwritten, and with tellPlayer the player is told once. */
std::unique_ptr<juce::PropertiesFile> openConfig (const juce::File& file, bool tellPlayer)
{
    juce::String message;
    auto config = cmn::GuardedXmlReader::openPropertiesFile (file, configOptions(), message);
    if (message.isNotEmpty() && tellPlayer)
        if (auto* services = QorEngineServices::getInstalled())
            services->showErrorMessage (juce::Result::fail (message));
    return config;
}

/** The threshold's stored form: 0..100 for thresholds of 0.0001 to 0.01, in single precision. */
float thresholdToStored (float t) noexcept { return (t - 0.0001f) * 100.0f / 0.0099f; }
float thresholdFromStored (float s) noexcept { return s * 0.0099f / 100.0f + 0.0001f; }

struct LayerRecord
{
    juce::String name, file;
    juce::uint32 colour = missingColour;
    double levelDb = 0.0, pan = 0.0;
    bool mute = false, solo = false;
};

/** The number a name begins with (leading spaces and a sign allowed); 0 when none. */
int leadingNumber (const juce::String& name)
{
    auto text = name.trimStart();
    bool negative = false;
    if (text.startsWithChar ('-') || text.startsWithChar ('+'))
    {
        negative = text.startsWithChar ('-');
        text = text.substring (1);
    }
    const auto digits = text.initialSectionContainingOnly ("0123456789");
    if (digits.isEmpty())
        return 0;
    const auto value = digits.substring (0, 9).getIntValue();
    return negative ? -value : value;
}
} // namespace

bool QorLooper::readConfiguration()
{
    const auto file = configFile();
    if (file == juce::File() || ! file.existsAsFile())
        return false;
    const auto opened = openConfig (file, true);
    auto& config = *opened;
    if (! config.isValidFile() || config.getFile() != file)
        return false;
    const auto length = config.getDoubleValue (keyLoopLength, 0.0);
    if (! (length > 0.0) || ! std::isfinite (length))
        return false; // the other settings come back only together with a loop

    loopLengthSeconds = length;
    loopLengthSamples = 0;
    startOnSignal = config.getBoolValue (keyStartOnSignal, startOnSignal.load());
    threshold = thresholdFromStored ((float) config.getDoubleValue (keyThreshold, thresholdToStored (threshold.load())));
    rhythmSync = config.getBoolValue (keyRhythmSync, rhythmSync.load());
    inputStage.setLevelDb (config.getDoubleValue (keyInputLevel, inputStage.getLevelDb()));
    updateInputGains (isStarted());
    inputStage.setPan (config.getDoubleValue (keyInputPan, inputStage.getPan()));
    updateInputGains (isStarted());

    std::vector<LayerRecord> records;
    auto error = juce::Result::ok();
    if (auto xml = cmn::GuardedXmlReader::parse (config.getValue (keyLayers), {}, error))
    {
        int index = 0;
        for (auto* e : xml->getChildWithTagNameIterator ("layer"))
        {
            ++index;
            LayerRecord r;
            r.name = e->getStringAttribute ("name", juce::String (index));
            r.file = e->getStringAttribute ("file");
            if (e->hasAttribute ("colour"))
                r.colour = (juce::uint32) e->getStringAttribute ("colour").getHexValue32();
            r.levelDb = e->getDoubleAttribute ("level", 0.0);
            r.pan = e->getDoubleAttribute ("pan", 0.0);
            r.mute = e->getBoolAttribute ("mute", false);
            r.solo = e->getBoolAttribute ("solo", false);
            records.push_back (std::move (r));
        }
    }
    std::stable_sort (records.begin(), records.end(), [] (const LayerRecord& a, const LayerRecord& b)
    {
        return a.name.compare (b.name) < 0; // character codes: "10" before "2"
    });

    layerCounter = 0;
    for (const auto& r : records)
        layerCounter = std::max (layerCounter, leadingNumber (r.name));

    juce::String firstMissing;
    const bool started = isStarted();
    for (const auto& r : records)
    {
        // Only a loop file the looper keeps itself, a regular file inside the data folder, is
        // opened; any other path counts as missing.
        const bool ownFile = cmn::GuardedXmlReader::isRegularFileInside (r.file, file.getParentDirectory());
        auto layer = std::make_shared<QorLooperLayer> (*this, ownFile ? r.file : juce::String());
        auto* reader = layer->getReader();
        const auto seconds = reader != nullptr && reader->getFileSampleRate() > 0.0
                                 ? (double) reader->getFileLengthInSamples() / reader->getFileSampleRate()
                                 : 0.0;
        if (reader == nullptr || seconds < loopLengthSeconds)
        {
            if (firstMissing.isEmpty())
                firstMissing = r.file.isNotEmpty() ? r.file : r.name;
            continue;
        }
        layer->name = r.name;
        layer->colour = r.colour;
        layer->setLevelDb (r.levelDb);
        layer->updateGains (started);
        layer->setPan (r.pan);
        layer->updateGains (started);
        layer->setMute (r.mute);
        if (r.solo)
            layer->setSolo (true); // solo wins over mute
        layers.push_back (std::move (layer));
        updateLayersAudibility();
    }

    if (layers.empty())
    {
        loopLengthSamples = 0;
        loopLengthSeconds = 0.0;
        layerCounter = 0;
        lastReportedSecond = -1;
    }
    if (firstMissing.isNotEmpty())
    {
        // Told once, after start: the program's window is not there yet.
        const auto message = QorTranslation::translate ("Some loop layers could not be restored.") + "\n" + firstMissing;
        juce::WeakReference<QorBasePlayer> self (this);
        juce::MessageManager::callAsync ([self, message]
        {
            if (auto* looper = dynamic_cast<QorLooper*> (self.get()))
                looper->reportError (message);
        });
    }
    publish();
    return true;
}

bool QorLooper::writeConfiguration()
{
    const auto file = configFile();
    if (file == juce::File())
        return false;
    // Keys the looper does not know are kept; a file that went bad since the start is set
    // aside rather than overwritten (the player is no longer there to be told).
    const auto opened = openConfig (file, false);
    auto& config = *opened;
    config.setValue (keyLoopLength, loopLengthSeconds);
    config.setValue (keyStartOnSignal, startOnSignal.load());
    config.setValue (keyThreshold, (double) thresholdToStored (threshold.load()));
    config.setValue (keyRhythmSync, rhythmSync.load());
    config.setValue (keyInputLevel, inputStage.getLevelDb());
    config.setValue (keyInputPan, inputStage.getPan());

    juce::XmlElement list (keyLayers);
    for (auto& l : layers)
    {
        if (l == nullptr)
            continue;
        auto* e = list.createNewChildElement ("layer");
        e->setAttribute ("name", l->name);
        e->setAttribute ("file", l->getFile());
        e->setAttribute ("colour", juce::String::toHexString ((int) l->colour).toLowerCase());
        e->setAttribute ("level", l->getLevelDb());
        e->setAttribute ("pan", l->getPan());
        e->setAttribute ("mute", l->isMuted() ? 1 : 0);
        e->setAttribute ("solo", l->isSoloed() ? 1 : 0);
    }
    config.setValue (keyLayers, &list);
    return config.save();
}
} // namespace qor
