#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace cmn
{
/** The document half of an editable document: a modified flag whose changes are broadcast.
    Listeners hear (asynchronously, on the message thread) only when the flag really changes. */
class DocBase : public juce::ChangeBroadcaster,
                public std::enable_shared_from_this<DocBase>
{
public:
    DocBase() = default;
    ~DocBase() override = default;

    DocBase (const DocBase&) = delete;
    DocBase& operator= (const DocBase&) = delete;

    virtual bool isModified() const { return modified; }

    /** Same as setModified (true). */
    virtual void markModified() { setModified (true); }

    /** Stores the flag; sends a change message when it changed. [message] */
    virtual void setModified (bool shouldBeModified)
    {
        if (modified == shouldBeModified)
            return;
        modified = shouldBeModified;
        sendChangeMessage();
    }

private:
    bool modified = false;
};
} // namespace cmn
