#pragma once

#include "transport/loop/QorAuditionHost.h"

namespace qor
{
/** The audition's host in the program: "audition.cfg" in the application's data folder, the
    program's audio formats, job pool and error box, all from the installed engine services.
    Without services: no file is kept, the formats are registered here, writes run on the
    message thread and errors go nowhere. */
class QorAuditionServices final : public QorAuditionHost
{
public:
    QorAuditionServices();

    juce::File getConfigFile() override;
    juce::AudioFormatManager& getAudioFormats() override;
    juce::ThreadPool* getJobPool() override;
    void showErrorMessage (const juce::String& text) override;

private:
    juce::AudioFormatManager ownFormats;
};
} // namespace qor
