#pragma once

#include "online/forum/ForumManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** The background of the forum's views, and the server message when the forum manager is missing
    (never given, or gone). [message] */
class BaseForumViewer : public juce::Component
{
public:
    explicit BaseForumViewer (juce::WeakReference<ForumManager> manager);

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** The text shown over the background while no forum manager is available. */
    static juce::String getServerMessage();

protected:
    /** Fills the area; adds the server message when the forum manager is missing. */
    void paintBackground (juce::Graphics& g, juce::Colour colour, juce::Rectangle<int> area);

    bool isForumManagerAvailable() const { return hasForumManager && forumManager != nullptr; }

    juce::WeakReference<ForumManager> forumManager;
    const bool hasForumManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseForumViewer)
};
} // namespace cmn
