// User preset files on disk and a preset folder as one value tree: what the packer builds the
// embedded factory bank with and what the plug-in installs it with on its first start, so it
// lives below both.
//
// The tree: "UserPresets" holds the banks, then the presets lying directly in the folder; a bank
// ("Bank", "FileName", "isDirectory" true) holds its categories ("Category", same attributes),
// then its own presets; a preset is a "PresetFile" node ("FileName" without ".preset",
// "isDirectory" false) whose only child is the preset tree. Reading it back, only "isDirectory"
// and "FileName" count, never the node types.
//
// Every preset write goes through a hidden temporary file beside the target, so a write that
// fails leaves the old file as it was. Files have the XML header naming "UTF-8", attribute lists
// wrapped at 60 characters and line feeds only.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu::UserPresetHelpers
{

/** The largest preset file read. */
constexpr juce::int64 maxPresetFileSize = 16 * 1024 * 1024;

/** Writes the element as a preset document. Fails (and keeps the target) when a byte could not
    be written or the temporary file could not replace the target. */
juce::Result writePresetXml (const juce::XmlElement& xml, const juce::File& target);

/** A name savePreset accepts: not blank, no separator, no "..", no control character. */
bool isPlainPresetName (const juce::String& name);

/** The "PresetFile" node of a file with the exact extension ".preset", a name without a leading
    "." and content that parses as XML; an invalid tree for any other file. The preset
    folders' own description names it and writePresetFileFromNode so; the main controller's
    preset save calls them createPresetFileEntry and writePresetFileEntry, and gives way. */
juce::ValueTree createPresetFileNode (const juce::File& file);

/** Writes the node's first child as the preset file "FileName" + ".preset" in the folder; a node
    without a child gives an empty file. A name that would leave the folder is refused. */
juce::Result writePresetFileFromNode (const juce::ValueTree& node, const juce::File& folder);

/** The "UserPresets" tree of a preset folder: its sub-folders as banks, theirs as categories,
    ".preset" files as presets. Folders and files in the order of the folder search; files
    createPresetFileNode refuses are left out. */
juce::ValueTree collectUserPresets (const juce::File& sourceFolder);

/** Writes the tree (or any node of it) below the folder: directory nodes become sub-folders (one
    with an empty name is skipped), the others preset files. A name that would leave the folder,
    and a folder or file that cannot be written, is left out and the rest still written; the
    result is the first such failure. */
juce::Result extractUserPresets (const juce::ValueTree& tree, const juce::File& targetFolder);

} // namespace vezu::UserPresetHelpers
