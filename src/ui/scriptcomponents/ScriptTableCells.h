// The interface side of script tables: the header look and the widgets of button, slider and
// combo box cells, which write what the user sets into the row object and tell the script.
//
// Threads: message thread.
#pragma once

#include "scripting/content/ScriptTableListModel.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

namespace vezu
{

class ScriptTableListModel::DefaultLookAndFeel : public GlobalVezuLookAndFeel,
                                                 public ScriptTableListModel::LookAndFeelMethods
{
public:
    // The table's own description draws the header through these overrides; the graphics' summary
    // calls them drawDefaultHeaderBackground and drawDefaultHeaderColumn.
    void drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
};

/** The factory a table model gets before its table is set up. */
std::unique_ptr<ScriptTableListModel::CellFactory> createScriptTableCells();

} // namespace vezu
