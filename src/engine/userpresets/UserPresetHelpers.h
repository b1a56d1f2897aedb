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
class MainController;
class ModuleHost;
} // namespace vezu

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

/** Whether every expansion the preset's "RequiredExpansions" names is installed (read without
    parsing, as the tags are). Passes for folders, without a controller and while expansions
    are off. */
bool checkRequiredExpansions (MainController* mc, const juce::File& presetFile);

/** Keeps, in order, the folders and the valid preset files: files, not hidden, not named with a
    leading ".", with the exact extension ".preset". With a controller, presets whose expansions
    are missing go too. */
void removeInvalidPresetFiles (MainController* mc, juce::Array<juce::File>& files);

/** The largest preset file read. */
constexpr juce::int64 maxPresetFileSize = 16 * 1024 * 1024;

} // namespace vezu::UserPresetHelpers
