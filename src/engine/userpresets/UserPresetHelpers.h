// The ".preset" file on disk: writing a preset document, reading or rewriting the notes and
// tags a user gave a preset without loading it, and the logged load a user's pick starts.
//
// Every write goes through a hidden temporary file beside the target, so a write that fails
// leaves the old file as it was. Files have the XML header naming "UTF-8", attribute lists
// wrapped at 60 characters and line feeds only.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{
class ModuleHost;
}

namespace vezu::UserPresetHelpers
{

/** Logs the load ("### Loading user preset " and the name) and loads the file through the
    host's preset handler: the way a user's pick in the preset browser loads. Message thread. */
void loadUserPreset (ModuleHost& host, const juce::File& f);

/** Writes the element as a preset document. Fails (and keeps the target) when a byte could not
    be written or the temporary file could not replace the target. */
juce::Result writePresetXml (const juce::XmlElement& xml, const juce::File& target);

/** The root's "Notes"; empty for a missing, unparsable or folder file. */
juce::String readNotes (const juce::File& f);

/** Sets "Notes" and rewrites the file; does nothing for a file that does not parse. */
juce::Result writeNotes (const juce::File& f, const juce::String& notes);

/** The text of the first Tags="…" split at ";" (empty pieces stay), read without parsing. */
juce::StringArray readTags (const juce::File& f);

/** Sets "Tags" (joined by ";") and rewrites the file; does nothing for a file that does not parse. */
juce::Result writeTags (const juce::File& f, const juce::StringArray& tags);

/** A name savePreset accepts: not blank, no separator, no "..", no control character. */
bool isPlainPresetName (const juce::String& name);

/** Parses a preset document; fails for a damaged file, another root, or one past the size cap. */
juce::Result parsePresetFile (const juce::File& f, juce::ValueTree& result);

/** The largest preset file read. */
constexpr juce::int64 maxPresetFileSize = 16 * 1024 * 1024;

} // namespace vezu::UserPresetHelpers
