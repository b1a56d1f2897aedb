/*
 * Defines the identifiers that commands and settings are known by, and registers the commands with
 * a window. The list in getAll and the table in addShortcuts are separate but name the same
 * fifteen commands in the same order, so a new command has to go into both as well as the header.
 */
#include "ui/codeeditor/EditorCommands.h"

namespace mcl
{

const juce::Identifier EditorCommands::showFoldMap ("show_fold_map"),
    EditorCommands::showAutocomplete ("show_autocomplete"), EditorCommands::gotoDefinition ("goto_definition"),
    EditorCommands::gotoFile ("goto_file"), EditorCommands::showSearch ("show_search"),
    EditorCommands::showFullSearch ("show_full_search"), EditorCommands::beautify ("beautify"),
    EditorCommands::gotoRedo ("goto_redo"), EditorCommands::breakpointResume ("breakpoint_resume"),
    EditorCommands::showSearchReplace ("show_search_replace"),
    EditorCommands::addAutocompleteTemplate ("add_autocomplete_template"),
    EditorCommands::clearAutocompleteTemplates ("clear_autocomplete_templates"),
    EditorCommands::selectToken ("select_token"), EditorCommands::commentLine ("comment_line"),
    EditorCommands::gotoUndo ("goto_undo");

// These strings are the keys in the settings file: after a rename, a value stored under the old
// key is no longer found by the new one.
const juce::Identifier EditorSettings::mapWidth ("MapWidth"), EditorSettings::enableMap ("EnableMap"),
    EditorSettings::lineBreaks ("LineBreaks"), EditorSettings::enableHover ("EnableHover"),
    EditorSettings::autoAutocomplete ("AutoAutocomplete"), EditorSettings::showStickyLines ("ShowStickyLines"),
    EditorSettings::fixWeirdTab ("FixWeirdTab");

const std::array<juce::Identifier, 15>& EditorCommands::getAll()
{
    // Copies of the identifiers, made on the first call. That call must come after the static
    // identifiers above are initialised, so not from another source file's static initialiser. The
    // size 15 is part of the type: a sixteenth entry would not compile, while a missing one would
    // leave an empty identifier at the end.
    static const std::array<juce::Identifier, 15> all{ showFoldMap,
                                                       showAutocomplete,
                                                       gotoDefinition,
                                                       gotoFile,
                                                       showSearch,
                                                       showFullSearch,
                                                       beautify,
                                                       gotoRedo,
                                                       breakpointResume,
                                                       showSearchReplace,
                                                       addAutocompleteTemplate,
                                                       clearAutocompleteTemplates,
                                                       selectToken,
                                                       commentLine,
                                                       gotoUndo };
    return all;
}

void EditorCommands::addShortcuts (vezu::TopLevelWindowWithKeyMappings& window)
{
    // commandModifier is Command on macOS and Ctrl on the other desktop platforms.
    const auto ctrl = juce::ModifierKeys::commandModifier;

    const struct
    {
        const juce::Identifier& id;
        const char* description;
        // An empty {} makes an invalid KeyPress, which stands for no default key. A text character
        // of 0 matches whatever character the key press carries, so only key code and modifiers
        // count.
        juce::KeyPress key;
    } shortcuts[] = {
        { showFoldMap, "Show the fold map", juce::KeyPress ('M', ctrl, 0) },
        { showAutocomplete, "Show the autocomplete popup", juce::KeyPress (' ', ctrl, 0) },
        { gotoDefinition, "Goto definition", juce::KeyPress (juce::KeyPress::F12Key) },
        { gotoFile, "Goto file", {} },
        { showSearch, "Search in the document", juce::KeyPress ('F', ctrl, 0) },
        { showFullSearch, "Search in all files", {} },
        { beautify, "Format the selection", juce::KeyPress ('B', ctrl, 0) },
        { gotoRedo, "Goto the next location", {} },
        { breakpointResume, "Resume from the breakpoint", {} },
        { showSearchReplace, "Search and replace", {} },
        { addAutocompleteTemplate, "Add an autocomplete template", {} },
        { clearAutocompleteTemplates, "Clear the autocomplete templates", {} },
        { selectToken, "Select the token at the caret", juce::KeyPress ('T', ctrl, 0) },
        { commentLine, "Toggle line comments", juce::KeyPress ('/', ctrl, 0) },
        { gotoUndo, "Goto the previous location", {} },
    };

    for (const auto& s : shortcuts)
        window.addShortcut (s.id, s.description, s.key);
}

} // namespace mcl
