#pragma once

#include "common/app/AlertPresenter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace qor
{
/** Lifecycle lines for tests that drive the real application: with QOR_TEST_EVENTS set, each
    step a test waits on (a page shown, the device opened, the current cell changed, shut-down)
    writes one line to standard error, and so does every message box ("alert " and its text on
    one line). [message] */
class QorTestEvents
{
public:
    static bool isEnabled();
    static void report (const juce::String& line);
    /** The message boxes of the application, each reported before it shows. */
    static std::unique_ptr<cmn::AlertPresenter> createReportingAlertPresenter();
};
} // namespace qor
