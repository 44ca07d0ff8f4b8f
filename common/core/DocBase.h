#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace cmn
{
/** The document half of an editable document: a modified flag and change messages. Every edit
    (markModified) is broadcast, even when the document was already modified, so that views follow
    each change; setModified broadcasts only when the flag really changes. Change messages are
    asynchronous and coalesce: listeners hear once on the message thread for any number sent
    before they run. Documents are made with std::make_shared, so that shared_from_this works. */
class DocBase : public juce::ChangeBroadcaster,
                public std::enable_shared_from_this<DocBase>
{
public:
    DocBase() = default;
    ~DocBase() override = default;

    DocBase (const DocBase&) = delete;
    DocBase& operator= (const DocBase&) = delete;

    virtual bool isModified() const { return modified; }

    /** Sets the flag and sends a change message, also when the flag was already set. */
    virtual void markModified()
    {
        modified = true;
        sendChangeMessage();
    }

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
