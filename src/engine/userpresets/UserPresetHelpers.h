// The ".preset" file on disk: reading or rewriting the notes and tags a user gave a preset
// without loading it, and the logged load a user's pick starts. Writing preset documents and
// packing a preset folder into one tree are below the engine (pools/files/UserPresetFiles.h),
// for the packer.
#pragma once

#include "pools/files/UserPresetFiles.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{
class Expansion;
class MainController;
class ModuleHost;
class ModulatorSynthChain;
} // namespace vezu

namespace vezu::UserPresetHelpers
{

/** The version every saved preset carries as its "Version": the product's. */
juce::String getCurrentVersionNumber();

/** Logs the load ("### Loading user preset " and the name) and loads the file through the
    host's preset handler: the way a user's pick in the preset browser loads. Message thread. */
void loadUserPreset (ModuleHost& host, const juce::File& f);

/** The root's "Notes"; empty for a missing, unparsable or folder file. */
juce::String readNotes (const juce::File& f);

/** Sets "Notes" and rewrites the file; does nothing for a file that does not parse. */
juce::Result writeNotes (const juce::File& f, const juce::String& notes);

/** The text of the first Tags="…" split at ";" (empty pieces stay), read without parsing. */
juce::StringArray readTags (const juce::File& f);

/** Sets "Tags" (joined by ";") and rewrites the file; does nothing for a file that does not parse. */
juce::Result writeTags (const juce::File& f, const juce::StringArray& tags);

/** Parses a preset document; fails for a damaged file, another root, or one past the size cap. */
juce::Result parsePresetFile (const juce::File& f, juce::ValueTree& result);

/** Whether every expansion the preset's "RequiredExpansions" names is installed (read without
    parsing, as the tags are). Passes for folders, without a controller and while expansions
    are off. */
bool checkRequiredExpansions (MainController* mc, const juce::File& presetFile);

/** While expansions are on: sets "RequiredExpansions" to the name of every expansion in use,
    in the handler's order, each followed by ";"; nothing when none is in use. */
void addRequiredExpansions (MainController* mc, juce::ValueTree& preset);

/** Keeps, in order, the folders and the valid preset files: files, not hidden, not named with a
    leading ".", with the exact extension ".preset". With a controller, presets whose expansions
    are missing go too. */
void removeInvalidPresetFiles (MainController* mc, juce::Array<juce::File>& files);

/** The "UserPresets" tree of the project's user preset folder (the one its preset handler
    uses), or of the expansion's when one is given. */
juce::ValueTree collectUserPresets (ModulatorSynthChain& mainSynthChain, Expansion* expansion);

} // namespace vezu::UserPresetHelpers
