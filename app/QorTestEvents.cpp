#include "app/QorTestEvents.h"

#include <cstdio>

namespace qor
{
bool QorTestEvents::isEnabled()
{
    static const bool enabled = juce::SystemStats::getEnvironmentVariable ("QOR_TEST_EVENTS", {}).isNotEmpty();
    return enabled;
}

namespace
{
class ReportingAlertPresenter : public cmn::AlertWindowPresenter
{
public:
    void present (const Alert& alert, juce::ModalComponentManager::Callback* callback) override
    {
        QorTestEvents::report ("alert " + alert.message.replaceCharacters ("\r\n", "  "));
        cmn::AlertWindowPresenter::present (alert, callback);
    }

    int ask (const Alert& alert) override
    {
        QorTestEvents::report ("alert " + alert.message.replaceCharacters ("\r\n", "  "));
        return cmn::AlertWindowPresenter::ask (alert);
    }
};
} // namespace

std::unique_ptr<cmn::AlertPresenter> QorTestEvents::makeReportingAlertPresenter()
{
    return std::make_unique<ReportingAlertPresenter>();
}

void QorTestEvents::report (const juce::String& line)
{
    if (! isEnabled())
        return;
    std::fprintf (stderr, "%s\n", line.toRawUTF8());
    std::fflush (stderr);
}
} // namespace qor
