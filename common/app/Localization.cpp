/*
 * Manages the translation files in one edition folder and the translation table built from the
 * selected one. The constructor restores just the selected file's name; the table is loaded once a
 * scan or an installation passes a file to changeLanguage, where both paths meet. That method
 * installs the table for the whole process, refreshes the header fields and saves the name. The
 * three lists of names, contributors and files run in parallel, so an entry must be added or
 * replaced in all of them at the same index.
 */
#include "common/app/Localization.h"

#include "common/app/AppBase.h"
#include "common/core/Version.h"
#include "common/core/WriteDataToFile.h"

namespace cmn
{
juce::String Localization::languageFileSuffix ("vn_lang");

namespace
{
const char* const selectionKey = "trans.lang";

// The header values of a language file, in the order of their keys.
struct Headers
{
    enum Key { language, contributor, countries, comments, numKeys };
    juce::String values[numKeys];
};

// Reads the first numKeys headers ("key:" lines, key case ignored, values trimmed; a later line
// overrides an earlier one) until all of them are non-empty. The scan lists a missing
// contributor as one blank (blankContributor); installation and selection leave it empty.
Headers readHeaders (const juce::String& text, int numKeys, bool blankContributor)
{
    // Indexed by Headers::Key, so the texts must stay in the order of the enum. The colon belongs
    // to the match: "Language: Dutch" yields "Dutch", while a line starting with "languages" is
    // passed over.
    static const char* const keys[] = { "language:", "contributor:", "countries:", "comments:" };

    Headers headers;
    if (blankContributor)
        headers.values[Headers::contributor] = " ";

    for (auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();
        for (int k = 0; k < numKeys; ++k)
        {
            if (line.startsWithIgnoreCase (keys[k]))
            {
                auto value = line.substring ((int) strlen (keys[k])).trim();
                if (k == Headers::contributor && blankContributor && value.isEmpty())
                    value = " ";
                headers.values[k] = value;
                break;
            }
        }

        // Values are trimmed for this test, so a blank contributor still counts as missing and the
        // search goes on to the end of the text if need be.
        bool complete = true;
        for (int k = 0; k < numKeys; ++k)
            complete = complete && headers.values[k].trim().isNotEmpty();
        if (complete)
            break;
    }
    return headers;
}

void makeFolder (const juce::File& folder)
{
    // A plain file of the same name would block the creation of the folder, so it is deleted
    // first.
    if (folder.existsAsFile())
        folder.deleteFile();
    if (! folder.exists())
        folder.createDirectory();
}
} // namespace

juce::String Localization::editionFolderName (const juce::String& productName, int majorVersion)
{
    // The word is matched in any case and becomes a blank: "Vantrel DravoPlugin" with version 1 is
    // trimmed to "vantrel dravo", extended to "vantrel dravo 1" and returned as "vantrel_dravo_1".
    auto name = productName.replace ("Plugin", " ", true).trim().toLowerCase();
    name << " " << majorVersion;
    return name.replaceCharacter (' ', '_').toLowerCase();
}

Localization::Localization (AppBase& ownerApp)
    : owner (ownerApp)
{
    currentFileName = owner.getSettings()->getValue (selectionKey);

    // The temporary name serves just to find the shared folder, whose parent path is all that is
    // used.
    const auto shared = owner.getAppDataFile ("lang", ".tmp", true).getParentDirectory();
    const auto languages = shared.getChildFile ("languages");
    makeFolder (languages);
    const Version version;
    languagesFolder = languages.getChildFile (editionFolderName (version.productName, version.major));
    makeFolder (languagesFolder);
}

Localization::~Localization()
{
    storeSelection();
    // Callbacks still queued by notifyListenersAsync hold weak references. Clearing the master
    // makes them find null instead of an object being destroyed.
    masterReference.clear();
}

void Localization::storeSelection()
{
    owner.getSettings()->setValue (selectionKey, currentFileName);
}

void Localization::scanLanguageFiles()
{
    languageNames = { "English (default)" };
    contributors = { "Default English language" };
    fileNames = { "" };

    // Stays an empty File unless the remembered name is found, and changeLanguage takes that as
    // English.
    juce::File toSelect;
    for (const auto& entry : juce::RangedDirectoryIterator (languagesFolder, false, "*." + languageFileSuffix,
                                                            juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto headers = readHeaders (file.loadFileAsString(), 2, true);
        // A file without a language header is not listed and so cannot be reselected, even when
        // its name is the remembered one.
        if (headers.values[Headers::language].isEmpty())
            continue;

        languageNames.add (headers.values[Headers::language]);
        contributors.add (headers.values[Headers::contributor]);
        fileNames.add (file.getFileName());
        if (file.getFileName() == currentFileName)
            toSelect = file;
    }

    changeLanguage (toSelect);
}

void Localization::changeLanguage (const juce::File& file)
{
    // Taken before the fields are cleared, because the listeners are told only if the file name
    // differs at the end.
    const auto previous = currentFileName;
    const auto text = file.existsAsFile() ? file.loadFileAsString() : juce::String();

    std::unique_ptr<juce::LocalisedStrings> table;
    if (text.isNotEmpty())
        table = std::make_unique<juce::LocalisedStrings> (text, false);

    currentFileName = {};
    language = {};
    contributor = {};
    countries = {};
    comments = {};

    if (table != nullptr)
    {
        currentFileName = file.getFileName();
        const auto headers = readHeaders (text, Headers::numKeys, false);
        language = headers.values[Headers::language];
        contributor = headers.values[Headers::contributor];
        countries = headers.values[Headers::countries];
        comments = headers.values[Headers::comments];
    }

    // The mappings take ownership of the released table. A null pointer removes the former table,
    // after which TRANS returns its source text.
    juce::LocalisedStrings::setCurrentMappings (table.release());
    storeSelection();

    if (currentFileName != previous)
        notifyListenersAsync ([] (Listener& l) { l.languageChanged(); });
}

void Localization::installLanguageFile (const juce::File& source)
{
    juce::MemoryBlock bytes;
    // The size comparison rejects a partial read, which would otherwise be installed as a
    // truncated copy.
    const bool read = source.existsAsFile() && source.loadFileAsData (bytes)
                      && (juce::int64) bytes.getSize() == source.getSize();

    const auto headers = read ? readHeaders (source.loadFileAsString(), 2, false) : Headers();
    const auto& languageValue = headers.values[Headers::language];
    const auto& contributorValue = headers.values[Headers::contributor];

    if (! read || languageValue.isEmpty())
    {
        owner.showErrorMessage (juce::Result::fail (TRANS ("Invalid language file format") + ": "
                                                    + source.getFullPathName()));
        return;
    }

    const auto base = source.getFileNameWithoutExtension();
    // Picks the first free name: if "dutch" is taken, "dutch1" is tried, then "dutch2", each with
    // the suffix.
    auto target = languagesFolder.getChildFile (base + "." + languageFileSuffix);
    for (int n = 1; target.exists(); ++n)
        target = languagesFolder.getChildFile (base + juce::String (n) + "." + languageFileSuffix);

    // Entry 0 is the built-in English, which has no file: the search starts after it, so the
    // target can never become the languages folder itself.
    int replaced = -1;
    for (int i = 1; i < languageNames.size(); ++i)
    {
        if (languageNames[i] == languageValue && contributors[i] == contributorValue)
        {
            replaced = i;
            // Drops the free name found above in favour of the installed file's own name, so that
            // file is overwritten.
            target = languagesFolder.getChildFile (fileNames[i]);
            break;
        }
    }

    auto error = juce::Result::ok();
    // The lists and the selection change only after a successful write, so a failed copy leaves
    // both as they were.
    if (! writeDataToFile (target, bytes.getData(), bytes.getSize(), &error))
    {
        owner.showErrorMessage (juce::Result::fail (error.getErrorMessage() + ": " + source.getFullPathName()));
        return;
    }

    if (replaced < 0)
    {
        languageNames.add (languageValue);
        contributors.add (contributorValue);
        fileNames.add (target.getFileName());
    }
    else
    {
        languageNames.set (replaced, languageValue);
        contributors.set (replaced, contributorValue);
        fileNames.set (replaced, target.getFileName());
    }

    changeLanguage (target);
    // The notice is built after the switch, so it already appears in the newly selected language
    // if that has a translation.
    owner.showMessage (getRestartNotice());
}

juce::String Localization::getRestartNotice()
{
    // The placeholder is filled in after translation, which keeps the lookup key the same for
    // every product; a translation must retain "_APP_" for the name to appear.
    return TRANS ("Please restart the _APP_ for the new display language to take effect.")
        .replace ("_APP_", Version().productName);
}
} // namespace cmn
