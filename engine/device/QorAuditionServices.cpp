/*
 * Asks for the installed engine services on each call instead of keeping them, so installing or
 * removing them later takes effect at the next call.
 */
#include "engine/device/QorAuditionServices.h"

#include "common/audio/AudioFormats.h"
#include "engine/QorEngineServices.h"

namespace qor
{
QorAuditionServices::QorAuditionServices()
{
    // Registered even when services are installed, because getAudioFormats must return a reference
    // and a later call may find no services.
    cmn::registerAudioFormats (ownFormats);
}

juce::File QorAuditionServices::getConfigFile()
{
    auto* services = QorEngineServices::getInstalled();
    return services != nullptr ? services->getAppDataFile ("audition", "cfg", false) : juce::File();
}

juce::AudioFormatManager& QorAuditionServices::getAudioFormats()
{
    auto* services = QorEngineServices::getInstalled();
    return services != nullptr ? services->getAudioFormats() : ownFormats;
}

juce::ThreadPool* QorAuditionServices::getJobPool()
{
    auto* services = QorEngineServices::getInstalled();
    return services != nullptr ? services->getJobPool() : nullptr;
}

void QorAuditionServices::showErrorMessage (const juce::String& text)
{
    if (auto* services = QorEngineServices::getInstalled())
        services->showErrorMessage (juce::Result::fail (text));
}
} // namespace qor
