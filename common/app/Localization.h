#pragma once

#include "common/core/ListenerList.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace cmn
{
class AppBase;

/** The display language: the installed language files, the one selected now (its name is kept
    in the setting "trans.lang") and the process-wide translation table built from it. Listeners
    learn of a change asynchronously on the message thread; existing components are not
    translated again, the user is asked to restart instead. [message] */
class Localization
{
public:
    /** The process-wide language-file suffix ("vn_lang" until the product sets its own). */
    static juce::String languageFileSuffix;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void languageChanged() = 0;
    };

    /** Reads the remembered selection from the owner's settings and makes the languages folder;
        does not scan. */
    explicit Localization (AppBase& owner);
    virtual ~Localization();

    /** Rebuilds the list from the languages folder (the built-in English entry first) and
        reselects the remembered file, or English when it is gone. */
    void scanLanguageFiles();

    /** Selects the file; an empty, missing or unreadable file selects the built-in English. */
    void changeLanguage (const juce::File& file);

    /** Validates the file, copies it into the languages folder (replacing the installed file with
        the same language and contributor, else under a free name), selects it and shows the
        restart notice; a bad file or failed copy is reported through the owner's error box. */
    void installLanguageFile (const juce::File& source);

    static juce::String getRestartNotice();

    /** The edition folder's name for a product name and major version ("vantrel_dravo_1"). */
    static juce::String editionFolderName (const juce::String& productName, int majorVersion);

    template <typename Callback>
    void notifyListenersAsync (Callback callback)
    {
        juce::WeakReference<Localization> weak (this);
        juce::MessageManager::callAsync ([weak, callback] {
            if (auto* self = weak.get())
                self->listeners.call ([&] (Listener& l) { callback (l); });
        });
    }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    juce::File languagesFolder;
    juce::StringArray languageNames;
    juce::StringArray contributors;
    juce::StringArray fileNames;
    juce::String currentFileName;
    juce::String language;
    juce::String contributor;
    juce::String countries;
    juce::String comments;

private:
    void storeSelection();

    AppBase& owner;
    cmn::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Localization)
    JUCE_DECLARE_NON_COPYABLE (Localization)
};
} // namespace cmn
