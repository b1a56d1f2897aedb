// The notes and tags a user gives a preset file: the "Notes" and "Tags" attributes of its root
// element ("Tags" joined by ";"). The tags are read from the text without parsing the file.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu::PresetFileAttributes
{

/** Empty when the file is missing, a folder, does not parse or has no notes. */
juce::String readNotes (const juce::File& presetFile);

/** Rewrites the file with the notes; false (and nothing written) when it is missing or does
    not parse. */
bool writeNotes (const juce::File& presetFile, const juce::String& notes);

/** The "Tags" text split at ";" (an empty tag between two separators stays). */
juce::StringArray readTags (const juce::File& presetFile);

bool writeTags (const juce::File& presetFile, const juce::StringArray& tags);

} // namespace vezu::PresetFileAttributes
