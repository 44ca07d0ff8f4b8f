#pragma once

#include "common/app/LobbyPageBase.h"
#include "common/ui/widgets/BouncingViewport.h"

#include <memory>

namespace cmn
{
/** A lobby page whose one content component may be taller than the page: it scrolls vertically
    in a bouncing viewport (no scrollbar needed, no horizontal scrolling, no drag scrolling). The
    content keeps the width it gives itself; the page background shows right of it. Message
    thread only. */
class LobbyPageScrolled : public LobbyPageBase
{
public:
    /** Takes ownership of the content. */
    LobbyPageScrolled (const juce::String& name, LobbyViewBase* owningView, int id, juce::Component* content);
    ~LobbyPageScrolled() override;

    /** The viewport's top and bottom margin in pixels. */
    static constexpr int verticalMargin = 12;

    juce::BouncingViewport& getViewport() noexcept { return *viewport; }
    juce::Component* getContent() const noexcept { return content; }

    void resized() override;

private:
    std::unique_ptr<juce::BouncingViewport> viewport;
    juce::Component* content = nullptr;
};
} // namespace cmn
