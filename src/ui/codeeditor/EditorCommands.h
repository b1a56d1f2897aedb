// The code editor's named commands and settings. The commands are shortcuts that the window
// above an editor maps to keys (TopLevelWindowWithKeyMappings); the settings are the keys of the
// full editor's settings file.
#pragma once

#include "runtime/gui/TopLevelWindowWithKeyMappings.h"

#include <array>

namespace mcl
{

struct EditorCommands
{
    static const juce::Identifier showFoldMap, showAutocomplete, gotoDefinition, gotoFile, showSearch, showFullSearch,
        beautify, gotoRedo, breakpointResume, showSearchReplace, addAutocompleteTemplate, clearAutocompleteTemplates,
        selectToken, commentLine, gotoUndo;

    /** All fifteen, in that order. */
    static const std::array<juce::Identifier, 15>& getAll();

    /** Registers every command at the window, with its default key where the editor acts on it:
        the others get no key until the user gives them one. */
    static void addShortcuts (vezu::TopLevelWindowWithKeyMappings& window);
};

struct EditorSettings
{
    static const juce::Identifier mapWidth, enableMap, lineBreaks, enableHover, autoAutocomplete, showStickyLines,
        fixWeirdTab;
};

} // namespace mcl
