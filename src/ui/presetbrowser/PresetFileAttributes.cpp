/*
 * Reads and writes two attributes on the root element of a preset's XML. Both writers go through
 * one helper that parses the file, sets the attribute and swaps in a finished temporary copy.
 * Notes are read through the parser, whereas tags come from a plain text search, and either reader
 * answers with an empty value when there is nothing to find.
 */
#include "ui/presetbrowser/PresetFileAttributes.h"

namespace vezu::PresetFileAttributes
{

namespace
{
bool writeAttribute (const juce::File& f, const char* name, const juce::String& value)
{
    if (!f.existsAsFile())
        return false;

    auto xml = juce::parseXML (f);

    if (xml == nullptr)
        return false;

    xml->setAttribute (name, value);

    // Replaced only when written whole, so a failed write keeps the preset.
    juce::TemporaryFile temp (f);
    return xml->writeTo (temp.getFile()) && temp.overwriteTargetFileWithTemporary();
}
} // namespace

juce::String readNotes (const juce::File& presetFile)
{
    if (!presetFile.existsAsFile())
        return {};

    if (auto xml = juce::parseXML (presetFile))
        return xml->getStringAttribute ("Notes");

    return {};
}

bool writeNotes (const juce::File& presetFile, const juce::String& notes)
{
    return writeAttribute (presetFile, "Notes", notes);
}

juce::StringArray readTags (const juce::File& presetFile)
{
    if (!presetFile.existsAsFile())
        return {};

    static const juce::String key ("Tags=\"");
    const auto text = presetFile.loadFileAsString();
    const auto start = text.indexOf (key);

    if (start < 0)
        return {};

    // Keeps what stands between the quotes: Tags="Pad;Warm" leaves Pad;Warm, which is then split
    // into the two tags Pad and Warm.
    auto list = text.substring (start + key.length());
    const auto end = list.indexOfChar ('"');

    if (end >= 0)
        list = list.substring (0, end);

    return juce::StringArray::fromTokens (list, ";", "");
}

bool writeTags (const juce::File& presetFile, const juce::StringArray& tags)
{
    return writeAttribute (presetFile, "Tags", tags.joinIntoString (";"));
}

} // namespace vezu::PresetFileAttributes
