#pragma once

#include "common/app/AlertPresenter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace qor
{
/** Lifecycle lines for tests that drive the real application: with QOR_TEST_EVENTS set, each
    step a test waits on (a page shown, the device opened, the current cell changed, shut-down)
    writes one line to standard error. [message] */
class QorTestEvents
{
public:
    static bool isEnabled();
    static void report (const juce::String& line);

    /** The application's message boxes, each also reported as one line: "alert " and its text,
        with every line break written as " | ". */
    static std::unique_ptr<cmn::AlertPresenter> createReportingAlertPresenter();
};
} // namespace qor
