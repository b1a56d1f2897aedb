// The list elements of a multipage dialog: the table (rows of text under a header, an optional
// host filter that hides rows, the selected row as value, every click, selection and return key
// reported to a bound host function) and the tag list (a wrapping row of toggle buttons whose
// switched-on texts are the value).
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/PageBase.h"
#include "runtime/gui/ScrollbarFader.h"

namespace vezu::multipage::factory
{

class Table : public PageBase, public juce::TableListBoxModel
{
public:
    /** One "Columns" line: "name:First;width:50%;min-width:20;max-width:300". */
    struct ColumnInfo
    {
        juce::String name;
        int width = 100;
        int minWidth = 30;
        int maxWidth = -1;
    };

    /** A table event as the host function sees it. */
    enum class Event
    {
        Click = 0,
        ClickAgain,
        DoubleClick,
        Select,
        KeyDown
    };

    /** Repaints what the mouse moves over. */
    class TableRepainter : public juce::MouseListener
    {
    public:
        explicit TableRepainter (juce::TableListBox& l) : list (l) {}
        void mouseMove (const juce::MouseEvent& e) override;

    private:
        juce::Component::SafePointer<juce::Component> lastComponent;
        juce::TableListBox& list;
    };

    /** The "td" component of one cell: it selects its row and reports double clicks. */
    class CellComponent : public juce::Component
    {
    public:
        explicit CellComponent (Table& owner);

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        int columnIndex = 0;
        int row = 0;
        Table& table;
        juce::String text;
    };

    static constexpr int defaultHeight = 250;
    static constexpr int headerHeight = 32;

    Table (Dialog& dialog, int width, const juce::var& description);
    ~Table() override;

    static juce::Identifier getStaticId();
    DefaultProperties getDefaultProperties() const override;

    void postInit() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Parsing -------------------------------------------------------------------------------

    /** Lines at "\n", "\r\n" or "\r"; a final line break adds an empty line. */
    static juce::StringArray splitLines (const juce::String& text);

    /** The leading integer, or with a final "%" that share of the list width. */
    static int parseWidth (const juce::String& value, int listWidth);

    static ColumnInfo parseColumn (const juce::String& line, int listWidth);

    /** An array gives its elements; a text one row per line, cells split at "|". */
    static juce::Array<juce::var> parseItems (const juce::var& itemsValue);

    /** The name in "{BIND::name}", up to the first "}"; empty for a text without "{BIND::". */
    juce::Identifier getFilterFunctionName() const;

    // Rows and events -----------------------------------------------------------------------

    /** Runs the filter over every row and selects the remembered row at its new position. */
    void rebuildRows();

    juce::String getCellText (int row, int columnId) const;

    /** The index among all rows of a shown row; -1 for -1. */
    int getOriginalRow (int row) const;

    /** The object a bound callback gets: eventType, row, originalRow and column. */
    juce::var createEventObject (Event e, int row, int column) const;

    void handleTableEvent (Event e, int row, int column);

    juce::TableListBox& getListBox() noexcept { return list; }
    int getNumItems() const noexcept { return items.size(); }

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

private:
    struct ShownRow
    {
        int originalRow = 0;
        juce::var rowValue;
    };

    void setupColumns();
    void updateCell (CellComponent& cell, int columnIndex, int row, const juce::String& text);
    ShownRow getShownRow (int index) const;

    ScrollbarFader fader;
    juce::Array<juce::var> items;
    juce::Array<ShownRow> filteredRows;
    int selectedItemIndex = -1;
    bool deselectingAll = false; // a background click reports no "select"
    juce::TableListBox list;
    TableRepainter repainter{ list };
};

class TagList : public PageBase, public juce::Button::Listener
{
public:
    TagList (Dialog& dialog, int width, const juce::var& description);
    ~TagList() override;

    static juce::Identifier getStaticId();
    DefaultProperties getDefaultProperties() const override;

    /** Makes the buttons again from "Items", switched on for the texts the value holds. */
    void postInit() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }

    /** Writes the texts of the buttons that are on, in button order, and reports "click". */
    void buttonClicked (juce::Button* b) override;

    const juce::OwnedArray<juce::TextButton>& getButtons() const noexcept { return buttons; }

private:
    juce::OwnedArray<juce::TextButton> buttons;
};

/** The creator of "Table" and "TagList"; an empty function for other names. */
PageInfo::CreateFunction getListElementCreator (const juce::Identifier& type);

} // namespace vezu::multipage::factory
