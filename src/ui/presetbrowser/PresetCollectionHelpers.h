// Preset collections: a category or the whole preset library bundled into one tree, moved as an
// ".hpa" archive (the tree stream in one zlib stream) or as tagged base-64 text on the clipboard.
// Archives and clipboard texts come from outside: they are read with a size limit through the
// checked tree reader, and an entry's "FilePath" never writes outside the preset folder.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::PresetCollectionHelpers
{

/** How the operations talk to the user. The defaults are the engine's message windows, native
    file choosers and the system clipboard; tests answer for the user. Message thread. */
class Interaction
{
public:
    virtual ~Interaction() = default;

    /** An OK/Cancel question with the question icon: true for OK. */
    virtual bool ask (const juce::String& title, const juce::String& message);
    virtual void tell (const juce::String& title, const juce::String& message, int iconType);

    /** The chosen ".hpa" file, or an empty path when cancelled. */
    virtual juce::File chooseArchive (bool forSaving, const juce::String& title);

    virtual juce::String getClipboardText();
    virtual void setClipboardText (const juce::String& text);

    static Interaction& getDefault();
};

constexpr const char* startTag = "[START_PRESETS]";
constexpr const char* endTag = "[END_PRESETS]";

/** Preset files below the folder: no hidden ones, none starting with ".", only ".preset". */
juce::Array<juce::File> collectPresetFiles (const juce::File& folder);

/** Asks first; an invalid tree when cancelled or a preset file can't be read. */
juce::ValueTree createCollection (const juce::File& root, const juce::File& selected,
                                  Interaction& ui = Interaction::getDefault());

/** Asks first, then writes each entry below root (into selected when it is a folder). */
void importCollection (const juce::File& root, const juce::File& selected, const juce::ValueTree& collection,
                       Interaction& ui = Interaction::getDefault());

// The panels' own description names these four so; the user presets' summary calls them
// exportPresetsToClipboard, exportPresetCollection, importPresetsFromClipboard and importPresetCollection.
void exportToClipboard (const juce::File& root, const juce::File& selected,
                        Interaction& ui = Interaction::getDefault());
void exportToFile (const juce::File& root, const juce::File& selected, Interaction& ui = Interaction::getDefault());
void importFromClipboard (const juce::File& root, const juce::File& selected,
                          Interaction& ui = Interaction::getDefault());
void importFromFile (const juce::File& root, const juce::File& selected, Interaction& ui = Interaction::getDefault());

/** The collection's clipboard text: the tags around its compressed base-64 form. */
juce::String toClipboardText (const juce::ValueTree& collection);

/** The collection a tagged text holds; an invalid tree when it holds none. */
juce::ValueTree fromClipboardText (const juce::String& text, bool* hasTags = nullptr);

/** The file an entry path names below root (or in selected, by its file name), or an empty
    path when the entry path is absolute, steps up, is empty or names no ".preset" file. */
juce::File getImportTarget (const juce::File& root, const juce::File& selected, const juce::String& entryPath);

} // namespace vezu::PresetCollectionHelpers
