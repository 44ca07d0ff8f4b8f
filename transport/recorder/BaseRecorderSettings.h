#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cmn
{
/**
    What the user chooses for the ideas recorder: the sources, the file format, automatic names
    or a name asked for after recording, the recording folder, the file-name template and the
    actions run when a recording starts and finishes; also the writable formats and the name of
    each new recording file. A subclass stores it (load, save). [message]
*/
class BaseRecorderSettings : public std::enable_shared_from_this<BaseRecorderSettings>
{
public:
    /** One set of choices: the current settings, or a named preset kept as it was read. */
    struct Preset
    {
        juce::String name;
        int rec = 0;           // source flags; 0 stands for the default
        juce::String format;   // the format's own name, such as "WAV file"
        bool naming = true;    // true: automatic names; false: ask after recording
        juce::String folder;   // empty: the default folder
        juce::String fileTemplate; // strftime codes; empty: the default template
        int post = 0;          // start and finish actions

        /** Each attribute present replaces its field. */
        void loadFromXml (const juce::XmlElement& element);
        /** The seven attributes name, rec, format, naming, folder, template, post. */
        void saveToXml (juce::XmlElement& element) const;
    };

    static constexpr const char* standardTemplate = "Recording %m-%d-%y at %I-%M %p";

    /** The present moment as a file name sees it; replaceable for tests. */
    using Clock = std::function<juce::Time()>;

    /** Offers the WAV, AIFF, Ogg Vorbis and FLAC formats of the manager, in that order, and
        makes the default folder (the Music folder's folderName, else the Documents folder's),
        reporting when neither can be made. An empty template means the standard one. */
    BaseRecorderSettings (juce::AudioFormatManager& formats, const juce::String& folderName,
                          const juce::String& fileTemplate, int defaultRec, bool defaultNaming, int defaultPost);
    virtual ~BaseRecorderSettings();

    /** Replaces the settings with the stored ones; false (defaults kept) when none are stored. */
    virtual bool load() = 0;
    /** Stores the settings; clears the modified flag. */
    virtual bool save() = 0;

    void resetPresetToDefaults (Preset& preset) const;

    /** The current source flags (the default for 0), after checking the format. */
    int getSourceFlags();
    void setSourceFlags (int flags);
    /** The current start and finish actions, after checking the format and the sources. */
    int getPostFlags();
    /** Trimmed; empty means the default. */
    void setFolder (const juce::String& folder);
    void setFileNameTemplate (const juce::String& fileTemplate);

    /** The current format, or the first when its name is not offered; null with none. */
    juce::AudioFormat* getCurrentFormat() const;
    /** The current format's first extension with its dot (".wav"); empty when there is none. */
    juce::String getFormatExtension() const;
    /** Replaces a current format name that is not exactly one of the offered names by the
        first format's name. */
    void validateFormat();

    /** The folder recordings go to: the current folder, or the default one when it is empty. A
        folder typed without "/" or "~" lies in the home folder. */
    juce::File getRecordingFolder() const;

    /**
        The file the next recording is written to, in the recording folder (made when missing;
        reported and an empty file when that fails). Automatic: the template formatted at the
        present moment, with ". / \ : % & * ?" turned into "-", numbered " (1)" and on while
        the name exists; when even " (9999)" exists the error names it and the file is empty.
        Temporary (the name is asked for later): a new hidden file in the recording folder,
        made here so that no other file can take its name.
    */
    juce::File makeOutputFile (bool temporary);

    Preset& getCurrent() noexcept { return *current; }
    const Preset& getCurrent() const noexcept { return *current; }
    const std::vector<std::shared_ptr<Preset>>& getPresets() const noexcept { return presets; }
    const juce::Array<juce::AudioFormat*>& getFormats() const noexcept { return formats; }
    const juce::StringArray& getFormatNames() const noexcept { return formatNames; }
    const juce::String& getDefaultFolder() const noexcept { return defaultFolder; }
    const juce::String& getDefaultTemplate() const noexcept { return defaultTemplate; }
    int getDefaultRec() const noexcept { return defaultRec; }

    /** The folder last chosen in the recorder's save dialog. */
    const juce::String& getRecentFolder() const noexcept { return recentFolder; }
    void setRecentFolder (const juce::String& folder);

    bool isModified() const noexcept { return modified; }
    void setModified (bool isNowModified = true) noexcept { modified = isNowModified; }

    void setClock (Clock newClock) { clock = std::move (newClock); }

protected:
    /** Reads a stored "rec_settings" element into the settings (current, recent folder,
        presets); element names are compared without regard to case. */
    void readFromXml (const juce::XmlElement& root);
    /** The "rec_settings" element of the settings. */
    std::unique_ptr<juce::XmlElement> writeToXml() const;

private:
    /** The name when it is exactly one of the offered formats' names, else the first's. */
    juce::String checkedFormat (const juce::String& name) const;
    juce::File findFreeName (const juce::File& folder) const;
    juce::File makeTemporaryFile (const juce::File& folder) const;

    juce::AudioFormatManager& formatManager;
    juce::Array<juce::AudioFormat*> formats;
    juce::StringArray formatNames;
    juce::String defaultFormat;
    int defaultRec;
    bool defaultNaming;
    juce::String defaultFolder;
    juce::String recentFolder;
    juce::String defaultTemplate;
    int defaultPost;
    std::shared_ptr<Preset> current;
    std::vector<std::shared_ptr<Preset>> presets;
    bool modified = false;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (BaseRecorderSettings)
};
} // namespace cmn
