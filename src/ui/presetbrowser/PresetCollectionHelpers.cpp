#include "ui/presetbrowser/PresetCollectionHelpers.h"

#include "engine/userpresets/UserPresetHelpers.h"
#include "pools/compression/ValueTreeFileHelpers.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/modal/MessageWithIcon.h"

namespace vezu::PresetCollectionHelpers
{

namespace
{
const juce::Identifier collectionType ("PresetCollection");
const juce::Identifier filePathId ("FilePath");

// A preset is a small XML file; anything far larger is no preset and is not read whole.
constexpr juce::int64 maxPresetFileSize = 64 * 1024 * 1024;

juce::String relativePath (const juce::File& f, const juce::File& root)
{
    return f.getRelativePathFrom (root).replaceCharacter ('\\', '/');
}

bool isSelectedFolder (const juce::File& selected)
{
    return selected != juce::File() && selected.isDirectory();
}
} // namespace

// Interaction ---------------------------------------------------------------------------------

bool Interaction::ask (const juce::String& title, const juce::String& message)
{
    return AlertHelpers::showOkCancelWindow (title, message, MessageWithIcon::Question);
}

void Interaction::tell (const juce::String& title, const juce::String& message, int iconType)
{
    AlertHelpers::showMessageWindow (title, message, iconType);
}

juce::File Interaction::chooseArchive (bool forSaving, const juce::String& title)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser fc (title, juce::File(), "*.hpa", true);

    if (forSaving ? fc.browseForFileToSave (true) : fc.browseForFileToOpen())
        return fc.getResult();
#else
    juce::ignoreUnused (forSaving, title);
#endif
    return {};
}

juce::String Interaction::getClipboardText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}

void Interaction::setClipboardText (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

Interaction& Interaction::getDefault()
{
    static Interaction defaults;
    return defaults;
}

// Collections ---------------------------------------------------------------------------------

juce::Array<juce::File> collectPresetFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*");

    UserPresetHelpers::removeInvalidPresetFiles (nullptr, files);
    return files;
}

juce::ValueTree createCollection (const juce::File& root, const juce::File& selected, Interaction& ui)
{
    const auto category = isSelectedFolder (selected);
    const auto question = category ? "Export all presets from the Category " + relativePath (selected, root) + "?"
                                   : juce::String ("Export All Presets?");

    if (!ui.ask ("Export Presets", question))
        return {};

    juce::ValueTree collection (collectionType);

    for (const auto& f : collectPresetFiles (category ? selected : root))
    {
        std::unique_ptr<juce::XmlElement> xml;

        if (f.getSize() <= maxPresetFileSize)
            xml = juce::XmlDocument::parse (f);

        if (xml == nullptr)
        {
            ui.tell ("Error", "The preset " + f.getFullPathName() + " could not be found",
                     MessageWithIcon::Information);
            return {};
        }

        xml->setAttribute (filePathId, relativePath (f, root));
        collection.appendChild (juce::ValueTree::fromXml (*xml), nullptr);
    }

    return collection;
}

juce::File getImportTarget (const juce::File& root, const juce::File& selected, const juce::String& entryPath)
{
    const auto path = entryPath.replaceCharacter ('\\', '/');

    if (path.isEmpty() || juce::File::isAbsolutePath (path) || path.startsWithChar ('/') || root == juce::File())
        return {};

    const auto parts = juce::StringArray::fromTokens (path, "/", "");

    for (const auto& part : parts)
        if (part == ".." || part == ".")
            return {};

    auto target = root.getChildFile (path);

    if (!target.isAChildOf (root) || target.getFileExtension() != ".preset")
        return {};

    if (isSelectedFolder (selected))
        target = selected.getChildFile (target.getFileName());

    return target;
}

void importCollection (const juce::File& root, const juce::File& selected, const juce::ValueTree& collection,
                       Interaction& ui)
{
    const auto question = isSelectedFolder (selected)
                              ? "Import all presets from the collection into " + relativePath (selected, root) + "?"
                              : juce::String ("Import All Presets from the collection?");

    if (!ui.ask ("Import Presets", question))
        return;

    if (!collection.isValid())
        return;

    const auto replace = ui.ask ("Replace existing presets",
                                 "Do you want to replace existing presets? Press Cancel to keep the old ones.");

    int imported = 0, notUpdated = 0, skipped = 0;
    juce::StringArray failed;

    for (const auto& child : collection)
    {
        const auto path = child.getProperty (filePathId).toString();
        const auto target = getImportTarget (root, selected, path);

        // A path outside the preset folder (or not a preset) is unsafe input: never written.
        if (target == juce::File())
        {
            ++skipped;
            continue;
        }

        auto xml = child.createXml();

        if (xml == nullptr)
        {
            failed.add (path);
            continue;
        }

        xml->removeAttribute (filePathId);

        if (!replace && target.existsAsFile())
        {
            ++notUpdated;
            continue;
        }

        if (target.getParentDirectory().createDirectory().wasOk() && xml->writeTo (target))
            ++imported;
        else
            failed.add (path);
    }

    juce::String message;
    message << imported << " presets were imported from the collection";

    if (notUpdated > 0)
        message << "\n" << notUpdated << " presets were not updated.";

    if (skipped > 0)
        message << "\n" << skipped << " presets were skipped: their paths lead outside the preset folder.";

    if (!failed.isEmpty())
        message << "\n" << failed.size() << " presets could not be written: " << failed.joinIntoString (", ");

    // A write that failed or a skipped entry is not reported as success.
    const auto complete = skipped == 0 && failed.isEmpty();
    ui.tell (complete ? "Successful" : "Import incomplete", message,
             complete ? MessageWithIcon::Information : MessageWithIcon::Warning);
}

// Clipboard and archives ----------------------------------------------------------------------

juce::String toClipboardText (const juce::ValueTree& collection)
{
    return startTag + ValueTreeConverters::convertValueTreeToBase64 (collection) + endTag;
}

juce::ValueTree fromClipboardText (const juce::String& text, bool* hasTags)
{
    const auto tagged = text.startsWith (startTag) && text.contains (endTag);

    if (hasTags != nullptr)
        *hasTags = tagged;

    if (!tagged)
        return {};

    const auto data = text.fromFirstOccurrenceOf (startTag, false, false).upToLastOccurrenceOf (endTag, false, false);
    return ValueTreeConverters::convertBase64ToValueTree (data);
}

void exportToClipboard (const juce::File& root, const juce::File& selected, Interaction& ui)
{
    const auto collection = createCollection (root, selected, ui);

    if (!collection.isValid())
        return;

    ui.setClipboardText (toClipboardText (collection));
    ui.tell ("Success",
             juce::String (collection.getNumChildren()) + " presets were compressed and stored to the clipboard",
             MessageWithIcon::Information);
}

void exportToFile (const juce::File& root, const juce::File& selected, Interaction& ui)
{
    const auto collection = createCollection (root, selected, ui);

    if (!collection.isValid())
        return;

    auto file = ui.chooseArchive (true, "Select Preset Archive Destination");

    if (file == juce::File())
        return;

    file = file.withFileExtension (".hpa");

    // A write that failed is no success: it is reported with its reason instead.
    if (const auto r = ValueTreeFileHelpers::writeCompressed (collection, file); r.failed())
    {
        ui.tell ("Error", r.getErrorMessage(), MessageWithIcon::Error);
        return;
    }

    ui.tell ("Success",
             juce::String (collection.getNumChildren()) + " presets were compressed and stored to " +
                 file.getFullPathName(),
             MessageWithIcon::Information);
}

void importFromClipboard (const juce::File& root, const juce::File& selected, Interaction& ui)
{
    bool tagged = false;
    const auto collection = fromClipboardText (ui.getClipboardText(), &tagged);

    if (!tagged)
    {
        ui.tell ("No preset data found in clipboard",
                 "Make sure you've copied everything including the [START_PRESETS] and [END_PRESETS] tags",
                 MessageWithIcon::Error);
        return;
    }

    if (!collection.isValid())
    {
        ui.tell ("Preset Data is corrupt", "The preset data can't be parsed from the clipboard data. Aborting...",
                 MessageWithIcon::Error);
        return;
    }

    importCollection (root, selected, collection, ui);
}

void importFromFile (const juce::File& root, const juce::File& selected, Interaction& ui)
{
    const auto file = ui.chooseArchive (false, "Select Preset Collection to load");

    if (file == juce::File())
        return;

    importCollection (root, selected, ValueTreeFileHelpers::readCompressed (file), ui);
}

} // namespace vezu::PresetCollectionHelpers
