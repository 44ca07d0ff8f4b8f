/*
 * Holds the recorder's current choices and named presets, fills gaps in them from defaults fixed
 * at construction, and turns them into the file for the next recording. Values arrive through the
 * setters or from XML; format names are checked against the offered formats, and source flags of 0
 * become the default. makeOutputFile then combines folder, template, clock and format extension
 * into a free name, or creates a hidden temporary file. The setters and setModified raise or set
 * the modified flag, and a finished XML read clears it.
 */
#include "transport/recorder/BaseRecorderSettings.h"

#include "effects/model/QorTranslation.h"
#include "transport/recorder/BaseRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cmn
{
namespace
{
const juce::Identifier nameAttribute ("name"), recAttribute ("rec"), formatAttribute ("format"),
    namingAttribute ("naming"), folderAttribute ("folder"), templateAttribute ("template"), postAttribute ("post"),
    recentAttribute ("recent");
const juce::String currentTag ("current"), presetTag ("preset");
constexpr const char* settingsRootTag = "rec_settings";
constexpr int maxNameNumber = 9999;

// Only the first character counts: "1", "true" and "Yes" are true, while "0", "no" and an empty
// value are false. saveToXml writes 1 or 0, which reads back unchanged.
bool startsAsTrue (const juce::String& value)
{
    const auto first = value[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

// Makes the folder when it is missing; reports and returns false when that fails.
bool ensureFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto made = folder.createDirectory();
    if (made.wasOk() && folder.isDirectory())
        return true;
    // createDirectory can report success although the path is still no directory; there is no
    // message of its own then, so the system's text for ENOTDIR is shown.
    BaseRecorder::showCreateFolderError (folder.getFullPathName(),
                                         made.failed() ? made.getErrorMessage() : juce::String (std::strerror (ENOTDIR)));
    return false;
}

// Dots and percent signs are replaced too, so the time codes must be expanded before this call and
// the extension added after it. "Take 1.5" becomes "Take 1-5".
juce::String safeFileName (juce::String name)
{
    for (auto c : { ".", "/", "\\", ":", "%", "&", "*", "?" })
        name = name.replace (c, "-");
    return name;
}
} // namespace

//==============================================================================
void BaseRecorderSettings::Preset::loadFromXml (const juce::XmlElement& element)
{
    // An absent attribute leaves its field alone, so readFromXml resets a preset to the defaults
    // before loading it.
    if (element.hasAttribute (nameAttribute))
        name = element.getStringAttribute (nameAttribute);
    if (element.hasAttribute (recAttribute))
        rec = element.getIntAttribute (recAttribute);
    if (element.hasAttribute (formatAttribute))
        format = element.getStringAttribute (formatAttribute);
    if (element.hasAttribute (namingAttribute))
        naming = startsAsTrue (element.getStringAttribute (namingAttribute));
    if (element.hasAttribute (folderAttribute))
        folder = element.getStringAttribute (folderAttribute);
    if (element.hasAttribute (templateAttribute))
        fileTemplate = element.getStringAttribute (templateAttribute);
    if (element.hasAttribute (postAttribute))
        post = element.getIntAttribute (postAttribute);
}

void BaseRecorderSettings::Preset::saveToXml (juce::XmlElement& element) const
{
    element.setAttribute (nameAttribute, name);
    element.setAttribute (recAttribute, rec);
    element.setAttribute (formatAttribute, format);
    element.setAttribute (namingAttribute, naming ? 1 : 0);
    element.setAttribute (folderAttribute, folder);
    element.setAttribute (templateAttribute, fileTemplate);
    element.setAttribute (postAttribute, post);
}

//==============================================================================
BaseRecorderSettings::BaseRecorderSettings (juce::AudioFormatManager& formatsToUse, const juce::String& folderName,
                                            const juce::String& fileTemplate, int rec, bool naming, int post)
    : formatManager (formatsToUse),
      defaultRec (rec),
      defaultNaming (naming),
      defaultTemplate (fileTemplate.trim().isEmpty() ? juce::String (standardTemplate) : fileTemplate.trim()),
      defaultPost (post),
      current (std::make_shared<Preset>()),
      clock ([] { return juce::Time::getCurrentTime(); })
{
    auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile (folderName);
    // A failure in the Music folder is silent because the Documents folder is tried next; only a
    // failure there is reported. The path becomes the default either way, and makeOutputFile tries
    // again to create the folder in use.
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (folderName);
        ensureFolder (folder);
    }
    defaultFolder = folder.getFullPathName();
    recentFolder = defaultFolder;

    // Offered in this order whatever order the manager registered them in.
    const auto pick = [this] (auto* typeTag)
    {
        using Type = std::remove_pointer_t<decltype (typeTag)>;
        for (auto* format : formatManager)
            if (dynamic_cast<Type*> (format) != nullptr)
            {
                // The pointers are borrowed from the manager, which must outlive these settings.
                // Both arrays grow together, so an index into formatNames also finds its format in
                // formats.
                formats.add (format);
                formatNames.add (format->getFormatName());
                return;
            }
    };
    pick ((juce::WavAudioFormat*) nullptr);
    pick ((juce::AiffAudioFormat*) nullptr);
    pick ((juce::OggVorbisAudioFormat*) nullptr);
    pick ((juce::FlacAudioFormat*) nullptr);
    // Empty when no format was picked, as StringArray gives an empty string for an index out of
    // range.
    defaultFormat = formatNames[0];

    // Must follow the lines above, because it copies defaultFolder and defaultFormat into the
    // current preset.
    resetPresetToDefaults (*current);
}

BaseRecorderSettings::~BaseRecorderSettings() = default;

void BaseRecorderSettings::resetPresetToDefaults (Preset& preset) const
{
    preset.name = {};
    preset.rec = defaultRec;
    preset.format = defaultFormat;
    preset.naming = defaultNaming;
    preset.folder = defaultFolder;
    preset.fileTemplate = defaultTemplate;
    preset.post = defaultPost;
}

juce::String BaseRecorderSettings::checkedFormat (const juce::String& name) const
{
    // The comparison is case-sensitive, unlike the one in getCurrentFormat: "wav file" does not
    // match "WAV file" and is replaced by the default.
    return name.isNotEmpty() && formatNames.contains (name) ? name : defaultFormat;
}

void BaseRecorderSettings::validateFormat()
{
    current->format = checkedFormat (current->format);
}

int BaseRecorderSettings::getSourceFlags()
{
    validateFormat();
    // Flags of 0 would record no source, so they are replaced in the preset itself. This
    // correction does not raise the modified flag.
    if (current->rec == 0)
        current->rec = defaultRec;
    return current->rec;
}

void BaseRecorderSettings::setSourceFlags (int flags)
{
    current->rec = flags;
    validateFormat();
    if (current->rec == 0)
        current->rec = defaultRec;
    modified = true;
}

int BaseRecorderSettings::getPostFlags()
{
    // Called for its corrections to the format and the sources; its result is not needed.
    getSourceFlags();
    return current->post;
}

void BaseRecorderSettings::setFolder (const juce::String& folder)
{
    current->folder = folder.trim().isEmpty() ? defaultFolder : folder.trim();
    modified = true;
}

void BaseRecorderSettings::setFileNameTemplate (const juce::String& fileTemplate)
{
    current->fileTemplate = fileTemplate.trim().isEmpty() ? defaultTemplate : fileTemplate.trim();
    modified = true;
}

void BaseRecorderSettings::setRecentFolder (const juce::String& folder)
{
    recentFolder = folder;
    modified = true;
}

juce::AudioFormat* BaseRecorderSettings::getCurrentFormat() const
{
    for (int i = 0; i < formatNames.size(); ++i)
        if (formatNames[i].equalsIgnoreCase (current->format))
            return formats[i];
    // Null when no format is offered, which callers have to check.
    return formats.getFirst();
}

juce::String BaseRecorderSettings::getFormatExtension() const
{
    if (auto* format = getCurrentFormat())
        return format->getFileExtensions()[0];
    return {};
}

juce::File BaseRecorderSettings::getRecordingFolder() const
{
    const auto path = current->folder.trim().isEmpty() ? defaultFolder : current->folder.trim();
    // Anything else is taken as relative to the home folder, so "Takes" becomes the folder Takes
    // inside it.
    if (path.startsWithChar ('/') || path.startsWithChar ('~'))
        return juce::File (path);
    // juce::File would take a relative path against the working folder (and assert).
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path);
}

juce::File BaseRecorderSettings::makeOutputFile (bool temporary)
{
    const auto folder = getRecordingFolder();
    // Both kinds of name need the folder to exist. An empty file tells the caller to give up, and
    // ensureFolder has already reported why.
    if (! ensureFolder (folder))
        return {};
    return temporary ? makeTemporaryFile (folder) : findFreeName (folder);
}

juce::File BaseRecorderSettings::findFreeName (const juce::File& folder) const
{
    const auto fileTemplate = current->fileTemplate.trim().isEmpty() ? defaultTemplate : current->fileTemplate;
    // The codes are expanded first, since safeFileName would turn their percent signs into dashes.
    // With the standard template, 5 March 2024 at 14:07 gives "Recording 03-05-24 at 02-07 PM".
    const auto name = safeFileName (clock().formatted (fileTemplate));
    // The dot is removed here and put back in withName, so a format without an extension yields a
    // name with no trailing dot.
    const auto extension = getFormatExtension().removeCharacters (".");
    const auto withName = [&] (const juce::String& stem)
    { return folder.getChildFile (extension.isEmpty() ? stem : stem + "." + extension); };

    // The plain name is tried first, then " (1)", " (2)" and so on. Two recordings within one
    // minute get the same name from the standard template, so the second becomes "... (1)". This
    // only picks a name and does not create the file.
    auto file = withName (name);
    for (int i = 1; file.exists() && i <= maxNameNumber; ++i)
        file = withName (name + " (" + juce::String (i) + ")");
    // The loop also ends when the numbers run out, so existence is tested once more to tell a free
    // name from the last taken one.
    if (file.exists())
    {
        // Every numbered name is taken: no recording rather than one written over another.
        BaseRecorder::showRecordingError (qor::QorTranslation::translate ("Unable to create the file '_FNAME_'.")
                                              .replace ("_FNAME_", file.getFullPathName()));
        return {};
    }
    return file;
}

juce::File BaseRecorderSettings::makeTemporaryFile (const juce::File& folder) const
{
    // Hidden, beside where the recording will go (so keeping it is a rename on one volume), and
    // made exclusively (so no other file can be behind the name).
    juce::Random random;
    juce::File file;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        file = folder.getChildFile (".recording-" + juce::String::toHexString (random.nextInt64()) + ".tmp");
        // O_EXCL makes the call fail if the name exists, so the check and the creation are one
        // step. The descriptor is closed at once because only the empty file is needed; the
        // recorder opens it again by path.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close (fd);
            return file;
        }
        // Only a name clash is worth another random name. Other errors, such as a missing
        // permission, would recur, so they go straight to the report.
        if (errno != EEXIST)
            break;
    }
    BaseRecorder::showRecordingError (qor::QorTranslation::translate ("Unable to create the file '_FNAME_'.")
                                          .replace ("_FNAME_", file.getFullPathName()));
    return {};
}

void BaseRecorderSettings::readFromXml (const juce::XmlElement& root)
{
    resetPresetToDefaults (*current);
    presets.clear();

    const juce::XmlElement* currentElement = nullptr;
    for (auto* child : root.getChildIterator())
    {
        // Only the first "current" element counts; later ones match neither branch and are
        // ignored.
        if (currentElement == nullptr && child->getTagName().equalsIgnoreCase (currentTag))
        {
            currentElement = child;
            current->loadFromXml (*child);
            validateFormat();
            if (current->rec == 0)
                current->rec = defaultRec;
        }
        else if (child->getTagName().equalsIgnoreCase (presetTag))
        {
            auto preset = std::make_shared<Preset>();
            resetPresetToDefaults (*preset);
            preset->loadFromXml (*child);
            // validateFormat works on the current settings only, so a preset's format and source
            // flags are corrected here by the same rules.
            preset->format = checkedFormat (preset->format);
            if (preset->rec == 0)
                preset->rec = defaultRec;
            presets.push_back (std::move (preset));
        }
    }

    // The recent folder is stored on the "current" element although it is not part of a preset. It
    // is taken over only if it is still an existing folder; otherwise the previous value stays.
    const auto recent = currentElement != nullptr ? currentElement->getStringAttribute (recentAttribute, recentFolder)
                                                  : recentFolder;
    if (recent.isNotEmpty() && juce::File::isAbsolutePath (recent) && juce::File (recent).isDirectory()
        && ! recent.equalsIgnoreCase (recentFolder))
        recentFolder = recent;
    // Last, so that the settings count as unchanged just after a read, even where values were
    // corrected.
    modified = false;
}

std::unique_ptr<juce::XmlElement> BaseRecorderSettings::writeToXml() const
{
    auto root = std::make_unique<juce::XmlElement> (settingsRootTag);
    auto* currentElement = root->createNewChildElement (currentTag);
    current->saveToXml (*currentElement);
    // Added beside the preset's own attributes, where readFromXml looks for it.
    currentElement->setAttribute (recentAttribute, recentFolder);
    for (const auto& preset : presets)
        preset->saveToXml (*root->createNewChildElement (presetTag));
    return root;
}
} // namespace cmn
