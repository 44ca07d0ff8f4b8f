// The looper's loop files: their folder beside the looper's configuration file and their names.
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "transport/looper/QorLooper.h"

namespace qor
{
namespace
{
// Bounds the search: after 100 occupied names the last path built is returned unchecked, and
// prepareNextLoopFile then finds out whether a folder can be made there.
constexpr int maxLoopFolderAttempts = 100;

/** "LooperFiles" in the folder of "looper.cfg"; while a plain file stands there, the attempt
    numbers 0, 1, 2 ... are appended in turn (the name collects them: 0, 01, 012, ...). */
juce::String findLoopFolderPath()
{
    auto* services = QorEngineServices::getInstalled();
    const auto config = services != nullptr ? services->getAppDataFile ("looper", "cfg", false) : juce::File();
    if (config == juce::File())
        return {};

    auto path = config.getParentDirectory().getFullPathName().trimCharactersAtEnd ("/") + "/" + "LooperFiles";
    for (int attempt = 0; attempt < maxLoopFolderAttempts; ++attempt)
    {
        const juce::File candidate (path);
        if (! candidate.exists() || candidate.isDirectory())
            break;
        path = juce::File::createLegalPathName (path + juce::String (attempt));
    }
    return path;
}
} // namespace

juce::String QorLooper::prepareNextLoopFile()
{
    // The remembered folder is tested on each call, so one deleted meanwhile is made again. The
    // absolute path test comes before a juce::File is built from the string.
    if (loopsFolder.isEmpty() || ! juce::File::isAbsolutePath (loopsFolder) || ! juce::File (loopsFolder).isDirectory())
    {
        const auto path = findLoopFolderPath();
        const auto made = path.isNotEmpty() ? juce::File (path).createDirectory()
                                            : juce::Result::fail (QorTranslation::translate ("No data folder"));
        // createDirectory also succeeds for a folder that already exists, so an earlier one is
        // reused.
        if (made.failed() || ! juce::File (path).isDirectory())
        {
            reportError (QorTranslation::translate ("Unable to create folder _FLDNAME_").replace ("_FLDNAME_", path)
                         + "\n" + made.getErrorMessage());
            return {};
        }
        // Stored only once the folder exists; after a failure the old value stays and the next
        // call searches again.
        loopsFolder = path;
    }
    return makeUniqueLoopFile (juce::File (loopsFolder));
}

juce::String QorLooper::makeUniqueLoopFile (const juce::File& folder)
{
    const auto next = [this]
    {
        // The cast keeps the bit pattern of negative numbers, so -1 gives "ffffffff"; small values
        // are not padded, so 10 gives "a".
        const auto value = randomSource ? randomSource() : juce::Random::getSystemRandom().nextInt();
        return juce::String::toHexString ((juce::uint32) value).toLowerCase();
    };
    for (;;)
    {
        // Drawn in its own statement because the order of two next() calls within one expression
        // is not fixed, and a replaced randomSource needs repeatable names.
        const auto first = next();
        const auto candidate = folder.getChildFile ("loop_" + first + next() + ".aiff");
        if (! candidate.exists())
            return candidate.getFullPathName();
    }
}

void QorLooper::reportError (const juce::String& message)
{
    // Stops even when no services are installed to show the message.
    stop();
    if (auto* services = QorEngineServices::getInstalled())
        services->showErrorMessage (juce::Result::fail (QorTranslation::translate ("Looper error:") + " " + message));
}
} // namespace qor
