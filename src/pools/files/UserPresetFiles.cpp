/*
 * Turns preset files into value tree nodes and back. Reading goes from collectUserPresets through
 * createPresetFileNode for each file and leaves out what does not qualify. Writing goes from
 * extractUserPresets through writePresetFileFromNode, which refuses names that are not plain, and
 * ends in one function that fills a temporary file and swaps it in. No state is kept between
 * calls, and errors travel back as results.
 */
#include "pools/files/UserPresetFiles.h"

#include "runtime/text/XmlFiles.h"

namespace vezu::UserPresetHelpers
{

namespace
{

const juce::String extension (".preset");

juce::Result writePresetText (const juce::String& text, const juce::File& target)
{
    // Its destructor deletes a temporary file left behind (five attempts, 50 ms apart).
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner block closes the stream before the replacing below, since Windows does not let
        // an open file be moved.
        juce::FileOutputStream out (temp.getFile(), 16384);

        // UTF-8 without a byte order mark; the null argument leaves the line ends as they are in
        // the text.
        if (out.failedToOpen() || !out.writeText (text, false, false, nullptr))
            return juce::Result::fail ("Cannot write the user preset " + target.getFullPathName());

        // The buffer holds 16384 bytes, so a short preset may not reach the disk before this
        // flush. Asking for the status earlier would miss a full disk.
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("Cannot write the user preset " + target.getFullPathName() + ": " +
                                       out.getStatus().getErrorMessage());
    }

    // Five tries, 50 ms apart: another program may hold the old file for a moment.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (50);

        if (temp.getFile().replaceFileIn (target))
            return juce::Result::ok();
    }

    return juce::Result::fail ("Cannot replace the user preset " + target.getFullPathName());
}

juce::Array<juce::File> subFolders (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findDirectories, false, "*");
}

void appendPresetFiles (juce::ValueTree& parent, const juce::File& folder)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (auto node = createPresetFileNode (file); node.isValid())
            parent.appendChild (node, nullptr);
}

} // namespace

juce::Result writePresetXml (const juce::XmlElement& xml, const juce::File& target)
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\n";

    // A value holding a carriage return would still bring one in.
    return writePresetText (xml.toString (format).removeCharacters ("\r"), target);
}

bool isPlainPresetName (const juce::String& name)
{
    // The trimming serves only the blank test: " Pad " is accepted with its spaces. ".." is
    // refused anywhere in the name, so "a..b" fails too.
    if (name.trim().isEmpty() || name.contains ("..") || name.containsAnyOf ("/\\"))
        return false;

    for (auto c : name)
        if (c < 32 || c == 127)
            return false;

    return true;
}

juce::ValueTree createPresetFileNode (const juce::File& file)
{
    const auto name = file.getFileName();

    // The cheap tests come before the parsing. The extension is compared by case, so "Pad.PRESET"
    // is left out on every system.
    if (name.startsWithChar ('.') || file.getFileExtension() != extension || !file.existsAsFile())
        return {};

    const auto xml = parseXmlFile (file, maxPresetFileSize);
    const auto preset = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();

    if (!preset.isValid())
        return {};

    juce::ValueTree node ("PresetFile");
    // Cut at the last dot, so "Warm.v2.preset" gives "Warm.v2" and writing the node back restores
    // the same file name.
    node.setProperty ("FileName", name.upToLastOccurrenceOf (".", false, false), nullptr);
    node.setProperty ("isDirectory", false, nullptr);
    node.appendChild (preset, nullptr);
    return node;
}

juce::Result writePresetFileFromNode (const juce::ValueTree& node, const juce::File& folder)
{
    // Names come from embedded or installed data. An empty one gives ".preset", which stays inside.
    const auto name = node["FileName"].toString();

    // An empty name passes this check, but the ".preset" it leads to begins with a dot, so
    // createPresetFileNode will not read it back.
    if (name.isNotEmpty() && !isPlainPresetName (name))
        return juce::Result::fail ("The user preset name \"" + name + "\" is refused");

    const auto target = folder.getChildFile (name + extension);

    if (node.getNumChildren() == 0)
        return writePresetText ({}, target);

    const auto xml = node.getChild (0).createXml();
    return xml != nullptr ? writePresetXml (*xml, target)
                          : juce::Result::fail ("Cannot write the user preset " + target.getFullPathName());
}

juce::ValueTree collectUserPresets (const juce::File& sourceFolder)
{
    juce::ValueTree root ("UserPresets");

    if (!sourceFolder.isDirectory())
        return root;

    // Goes exactly two folders deep. "Bank/Category/x.preset" is collected, and a preset in a
    // folder below the category is not.
    for (const auto& bankFolder : subFolders (sourceFolder))
    {
        juce::ValueTree bank ("Bank");
        bank.setProperty ("FileName", bankFolder.getFileName(), nullptr);

        for (const auto& categoryFolder : subFolders (bankFolder))
        {
            juce::ValueTree category ("Category");
            category.setProperty ("FileName", categoryFolder.getFileName(), nullptr);
            category.setProperty ("isDirectory", true, nullptr);
            appendPresetFiles (category, categoryFolder);
            bank.appendChild (category, nullptr);
        }

        appendPresetFiles (bank, bankFolder);
        bank.setProperty ("isDirectory", true, nullptr);
        root.appendChild (bank, nullptr);
    }

    appendPresetFiles (root, sourceFolder);
    return root;
}

juce::Result extractUserPresets (const juce::ValueTree& tree, const juce::File& targetFolder)
{
    // A file or folder that cannot be written is missing afterwards; the rest is still written.
    auto result = juce::Result::ok();
    // Keeps going after a failure but remembers the first one: if the second and the fourth child
    // fail, the caller hears of the second.
    const auto keepFirst = [&result] (const juce::Result& r)
    {
        if (result.wasOk() && r.failed())
            result = r;
    };

    for (const auto& child : tree)
    {
        // A node without the property reads as false and is written as a preset file.
        if (!(bool) child["isDirectory"])
        {
            keepFirst (writePresetFileFromNode (child, targetFolder));
            continue;
        }

        const auto name = child["FileName"].toString();

        // Not counted as a failure. The presets below such a node are skipped with it.
        if (name.isEmpty())
            continue;

        if (!isPlainPresetName (name))
        {
            keepFirst (juce::Result::fail ("The user preset folder name \"" + name + "\" is refused"));
            continue;
        }

        const auto sub = targetFolder.getChildFile (name);

        if (auto r = sub.createDirectory(); r.failed())
        {
            // The children of a folder that cannot be created are given up together, so they add
            // no failures of their own.
            keepFirst (juce::Result::fail ("Cannot create " + sub.getFullPathName() + ": " + r.getErrorMessage()));
            continue;
        }

        // Recurses to whatever depth the tree has, although collectUserPresets builds only two
        // levels of folders.
        keepFirst (extractUserPresets (child, sub));
    }

    return result;
}

} // namespace vezu::UserPresetHelpers
