#include "app/QorTestEvents.h"

#include <cstdio>

namespace qor
{
bool QorTestEvents::isEnabled()
{
    static const bool enabled = juce::SystemStats::getEnvironmentVariable ("QOR_TEST_EVENTS", {}).isNotEmpty();
    return enabled;
}

void QorTestEvents::report (const juce::String& line)
{
    if (! isEnabled())
        return;
    std::fprintf (stderr, "%s\n", line.toRawUTF8());
    std::fflush (stderr);
}

namespace
{
class ReportingAlertPresenter final : public cmn::AlertWindowPresenter
{
public:
    void present (const Alert& alert, juce::ModalComponentManager::Callback* callback) override
    {
        reportAlert (alert);
        AlertWindowPresenter::present (alert, callback);
    }

    int ask (const Alert& alert) override
    {
        reportAlert (alert);
        return AlertWindowPresenter::ask (alert);
    }

private:
    static void reportAlert (const Alert& alert)
    {
        QorTestEvents::report ("alert " + alert.message.replace ("\r\n", "\n").replace ("\n", " | "));
    }
};
} // namespace

std::unique_ptr<cmn::AlertPresenter> QorTestEvents::createReportingAlertPresenter()
{
    return std::make_unique<ReportingAlertPresenter>();
}
} // namespace qor
