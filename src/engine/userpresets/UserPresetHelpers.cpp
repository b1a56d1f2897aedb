/*
 * Reads and writes the notes, tags and required expansions kept in preset files, and turns whole
 * files into preset trees. Each read here is capped at maxPresetFileSize. Notes and both writers
 * go through the XML parser, while tags and required expansions are searched for in the raw text,
 * with no document built. The expansion names that addRequiredExpansions puts on a tree are what
 * checkRequiredExpansions later looks for in a file, and removeInvalidPresetFiles filters file
 * lists by that answer.
 */
#include "engine/userpresets/UserPresetHelpers.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/debug/DebugLogger.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/ProjectInfo.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/XmlFiles.h"

namespace vezu::UserPresetHelpers
{

namespace
{

std::unique_ptr<juce::XmlElement> parseDocument (const juce::File& f)
{
    return parseXmlFile (f, maxPresetFileSize);
}

} // namespace

juce::String getCurrentVersionNumber()
{
    return project::productVersion;
}

void loadUserPreset (ModuleHost& host, const juce::File& f)
{
    host.getDebugLogger().logMessage ("### Loading user preset " + f.getFileNameWithoutExtension() + "\n");
    // The result can be dropped here because the handler reports a failed load to the console
    // itself.
    host.getUserPresetHandler().loadUserPreset (f);
}

juce::String readNotes (const juce::File& f)
{
    if (auto xml = parseDocument (f))
        return xml->getStringAttribute ("Notes");

    return {};
}

juce::Result writeNotes (const juce::File& f, const juce::String& notes)
{
    if (auto xml = parseDocument (f))
    {
        // Only this attribute changes; the rest of the parsed document is written back with it.
        xml->setAttribute ("Notes", notes);
        return writePresetXml (*xml, f);
    }

    return juce::Result::ok();
}

juce::StringArray readTags (const juce::File& f)
{
    juce::String text;

    if (BoundedFileRead::readText (f, text, maxPresetFileSize) != BoundedFileRead::Outcome::read)
        return {};

    static const juce::String key ("Tags=\"");
    const auto start = text.indexOf (key);

    if (start < 0)
        return {};

    // The value ends at the next quote: Tags="Warm;Pad" yields "Warm" and "Pad", and an empty
    // value yields no tags.
    const auto value = text.substring (start + key.length()).upToFirstOccurrenceOf ("\"", false, false);

    juce::StringArray tags;
    tags.addTokens (value, ";", "");
    return tags;
}

// True when no name in the file's list is left without an expansion of that name. With "A;B;"
// stored and only A present, B remains and the answer is false. Directories, files without a list
// and projects with expansions off pass.
bool checkRequiredExpansions (MainController* mc, const juce::File& presetFile)
{
    auto* handler = mc != nullptr ? hostOf (mc)->getExpansionHandler() : nullptr;

    if (handler == nullptr || !handler->isEnabled() || presetFile.isDirectory())
        return true;

    static const juce::String key ("RequiredExpansions=\"");
    juce::String text; // a file past the presets' limit holds no list that counts
    BoundedFileRead::readText (presetFile, text, maxPresetFileSize);
    const auto start = text.indexOf (key);

    if (start < 0)
        return true;

    auto names = juce::StringArray::fromTokens (
        text.substring (start + key.length()).upToFirstOccurrenceOf ("\"", false, false), ";", "");
    // The stored list ends with a semicolon, so splitting it leaves an empty last entry that would
    // otherwise count as a missing expansion.
    names.removeEmptyStrings (false);

    for (int i = 0; i < handler->getNumExpansions(); ++i)
        if (auto* e = handler->getExpansion (i))
            if (const auto index = names.indexOf (e->getName()); index >= 0)
                names.remove (index);

    return names.isEmpty();
}

void addRequiredExpansions (MainController* mc, juce::ValueTree& preset)
{
    auto* handler = mc != nullptr ? hostOf (mc)->getExpansionHandler() : nullptr;

    if (handler == nullptr || !handler->isEnabled())
        return;

    juce::String names;

    for (int i = 0; i < handler->getNumExpansions(); ++i)
        if (auto* e = handler->getExpansion (i); e != nullptr && e->getUsageCount() != 0)
            names << e->getName() << ";";

    // With no expansion in use the property is not set, so a preset without the list passes
    // checkRequiredExpansions.
    if (names.isNotEmpty())
        preset.setProperty ("RequiredExpansions", names, nullptr);
}

void removeInvalidPresetFiles (MainController* mc, juce::Array<juce::File>& files)
{
    files.removeIf (
        [mc] (const juce::File& f)
        {
            // Directories stay in the list, whatever their name.
            if (f.isDirectory())
                return false;

            const auto valid = f.existsAsFile() && !f.isHidden() && !f.getFileName().startsWithChar ('.') &&
                               f.getFileExtension() == ".preset";
            // The expansion check comes last since it reads the file; a null controller skips it.
            return !valid || (mc != nullptr && !checkRequiredExpansions (mc, f));
        });
}

juce::Result writeTags (const juce::File& f, const juce::StringArray& tags)
{
    if (auto xml = parseDocument (f))
    {
        xml->setAttribute ("Tags", tags.joinIntoString (";"));
        return writePresetXml (*xml, f);
    }

    return juce::Result::ok();
}

// The tree passed in stays untouched until the file has been read, parsed and found to have a
// "Preset" root.
juce::Result parsePresetFile (const juce::File& f, juce::ValueTree& result)
{
    const auto fail = [&f] (const juce::String& why)
    { return juce::Result::fail ("User preset " + f.getFullPathName() + " " + why); };

    if (!f.existsAsFile())
        return fail ("doesn't exist");

    // A device or pipe tells no size: it is read up to the limit at most.
    juce::MemoryBlock data;
    const auto outcome = BoundedFileRead::read (f, data, maxPresetFileSize);

    if (outcome == BoundedFileRead::Outcome::tooLarge)
        return fail ("is too large");

    // A damaged file is refused whole, never applied up to the damage.
    const auto xml = outcome == BoundedFileRead::Outcome::read ? parseXmlData (data) : nullptr;

    // Another XML document (a settings file, say) would otherwise be applied as a preset and
    // reset every state manager whose subtree it lacks.
    if (xml == nullptr || !xml->hasTagName ("Preset"))
        return fail ("is not a valid preset file");

    result = juce::ValueTree::fromXml (*xml);

    if (!result.isValid())
        return fail ("is not a valid preset file");

    return juce::Result::ok();
}

juce::ValueTree collectUserPresets (ModulatorSynthChain& mainSynthChain, Expansion* expansion)
{
    // An expansion's own preset folder takes precedence; without one the handler's folder is used,
    // which may be one set in place of the project's.
    if (expansion != nullptr)
        return collectUserPresets (expansion->getSubDirectory (FileHandlerBase::UserPresets));

    return collectUserPresets (
        hostOf (mainSynthChain.getMainController())->getUserPresetHandler().getUserPresetFolder());
}

} // namespace vezu::UserPresetHelpers
