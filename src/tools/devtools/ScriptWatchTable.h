// The watch table of the script tools: a provider's debug entries as a tree of rows with an
// expand marker, a type badge, the data type, the name and the live value, refreshed by a timer.
// Rows are matched by name, so the view settings (logged, pinned and expanded rows, the root,
// the hidden types) survive every rebuild and can be saved as a JSON file.
#pragma once

#include "scripting/api/core/ApiProviderBase.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/TableHeaderLookAndFeel.h"
#include "ui/look/VezuShapeButton.h"

namespace vezu
{

class ScriptWatchTable : public juce::Component,
                         public juce::TableListBoxModel,
                         public juce::Timer,
                         public juce::SettableTooltipClient,
                         public juce::TextEditor::Listener,
                         public juce::Button::Listener,
                         public ApiProviderBase::ApiComponentBase
{
public:
    enum ColumnId
    {
        Expand = 1,
        Type,
        DataType,
        Name,
        Value
    };

    /** One row of the tree, built from an entry and, up to level 10, its watchable children. */
    struct Info : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Info>;
        using List = juce::ReferenceCountedArray<Info>;

        Info (DebugInformationBase::Ptr entry, Info* parentInfo, int levelToUse);

        /** True when the entry's value text differs from the cached one (which takes it). */
        bool updateValue();

        /** The cached value text, read from the entry on first use. */
        juce::String getValueText();

        /** f on this row, then (when expanded or all) on the children; stops at the first true. */
        bool forEach (const std::function<bool (Info&)>& f, bool all);

        int type = 0;
        juce::String dataType;
        juce::String name;
        DebugInformationBase::Ptr source;
        int level = 0;
        bool expanded = false;
        List children;
        juce::WeakReference<Info> parent;
        bool valueCached = false;
        juce::String value;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Info)
    };

    struct ViewSettings
    {
        enum ListIndex
        {
            LoggedRows = 0,
            PinnedRows,
            ExpandedRows
        };

        struct DataTypeRecord
        {
            int typeId = 0;
            juce::String name;
            bool shown = true;
        };

        explicit ViewSettings (ScriptWatchTable& t);

        void toggleInList (const Info& info, int listIndex);
        bool isInList (const Info& info, int listIndex) const;
        bool isListNotEmpty (int listIndex) const;
        void clearList (int listIndex);

        void setRoot (const Info& info);
        bool isRoot (const Info& info) const { return info.name == root; }
        bool isUnderRoot (const Info* info) const;
        bool isTypeShown (const Info& info) const;

        void toggleExpandAll();
        void setOnlyPinned (bool shouldBeOnlyPinned);
        bool getViewFlag (int index) const { return index == 0 ? expandAll : onlyPinned; }

        void addDataTypeMenuItems (juce::PopupMenu& m) const;
        bool handleDataTypeMenuResult (int result);

        juce::var toJSON() const;

        /** Clears everything, then takes the lists, the root and the shown types of an object. */
        void fromJSON (const juce::var& v);
        void reset() { fromJSON (juce::var::undefined()); }

        ScriptWatchTable* owner;
        juce::StringArray debugEntries, pinnedEntries, expandedEntries;
        juce::String root;
        juce::Array<DataTypeRecord> dataTypes;
        bool expandAll = false;
        bool onlyPinned = false;
        juce::StringArray* lists[3];

    private:
        const juce::StringArray& list (int index) const { return *lists[juce::jlimit (0, 2, index)]; }
        juce::StringArray& list (int index) { return *lists[juce::jlimit (0, 2, index)]; }
    };

    /** The full text of an over-long cell, shown 800 ms after the mouse came to it. */
    struct TooltipInfo : public juce::Timer
    {
        TooltipInfo (ScriptWatchTable& t, const juce::String& s, int c, int r, juce::Rectangle<int> a);
        void timerCallback() override;

        ScriptWatchTable* table;
        juce::String text;
        int column = 0, row = 0;
        juce::Rectangle<int> area;
        bool visible = false;
    };

    /** The icons of the table ("search", "expand", "pinned", "menu", "refresh"). */
    struct Icons : public PathFactory
    {
        juce::Path createPath (const juce::String& name) const override;
    };

    using PopupCallback = std::function<void (juce::Component* popup, juce::Component* listBox, juce::Point<int>)>;

    explicit ScriptWatchTable (ApiProviderBase::Holder* holder);
    ~ScriptWatchTable() override;

    void startRefreshTimer();

    // Rows ------------------------------------------------------------------------------------

    /** The tree anew from the provider, then applyFilter. Waits for a compile that holds the
        debug lock: the rebuild is then done at the next tick. */
    void rebuildRows();

    /** The visible rows: the pinned rows first, then the search pass. */
    void applyFilter();

    /** The timer's work: new value texts, changed rows marked, logged rows reported. A tick
        during which a compile holds the debug lock is skipped. */
    void updateValues();

    juce::String getCellText (int columnId, Info& info, bool plain);
    juce::Array<Info*> getSelectedInfos() const;
    DebugInformationBase::Ptr getEntryForRow (int index) const;

    // Menus (exposed so that owners and tests reach what the buttons open) --------------------

    juce::PopupMenu createSettingsMenu() const;
    void handleSettingsMenuResult (int result);

    /** The entry's own popup; else, for a value of numbers, a buffer viewer that follows the
        entry through this table's holder; else, for an object or an array, a read-only JSON
        viewer (500 x 500, "Show Array: " or "Show Object: " and the entry's name). Null for
        any other value; the caller owns it. */
    juce::Component* createPopupForEntry (DebugInformationBase& entry, const juce::MouseEvent& e);

    /** A double click on an interface component's row makes it the one component selected for
        editing; inside a module's panel nothing happens. */
    void doubleClickEntry (DebugInformationBase& entry);

    /** The row menu for the row under the mouse; popupMade tells whether it has a popup view. */
    juce::PopupMenu createRowMenu (bool popupMade) const;
    /** True when the popup went to the popup callback, which then owns it. */
    bool handleRowMenuResult (int result, juce::Component* popup, int mouseY);

    /** The view settings as multi-line JSON text in a file; false when it can't be written. */
    bool exportViewSettings (const juce::File& f) const;

    /** A file that is not a JSON object resets the view settings. */
    void importViewSettings (const juce::File& f);

    // Accessors -------------------------------------------------------------------------------

    ViewSettings& getViewSettings() noexcept { return viewSettings; }
    int getNumVisibleRows() const noexcept { return rows.size(); }
    Info* getVisibleRow (int index) const { return rows[index].get(); }
    const Info::List& getRootRows() const noexcept { return allRoots; }
    const juce::BigInteger& getChangedRows() const noexcept { return changedRows; }
    juce::TableListBox& getListBox() noexcept { return *listBox; }
    juce::TextEditor& getSearchBox() noexcept { return *searchBox; }
    int getValueRefreshInterval() const noexcept { return valueRefreshInterval; }
    int getListRefreshTicks() const noexcept { return listRefreshTicks; }
    const TooltipInfo* getTooltipInfo() const noexcept { return tooltip.get(); }

    /** The message the empty list shows. */
    juce::String getEmptyText() const;

    void setValueChangeLogger (std::function<void (const juce::String&)> f) { valueChangeLogger = std::move (f); }
    void setPopupCallback (PopupCallback f) { popupCallback = std::move (f); }
    void setUseNativeTooltips (bool shouldUse) { useNativeTooltips = shouldUse; }
    void setFitHeightToContent (bool shouldFit) { fitHeightToContent = shouldFit; }

    /** The entry types the data type menu lists (the engine's 0 to 8 by default). */
    void setDataTypes (const juce::Array<ViewSettings::DataTypeRecord>& types);

    // Component -------------------------------------------------------------------------------

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    /** The long-value box for a cell's area: below the cell (above it in the lower half), as wide
        as the text, centred on the cell, pushed in from the right edge but never past the left. */
    static juce::Rectangle<int> getTooltipBox (juce::Rectangle<int> cell, int textWidth, int tableWidth,
                                               int tableHeight);
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override { return rows.size(); }
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool selected) override;
    juce::String getCellTooltip (int rowNumber, int columnId) override;
    void selectedRowsChanged (int) override {}

    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override { applyFilter(); }
    void buttonClicked (juce::Button* b) override;

    /** A holder that compiles on another thread is answered on the message thread. */
    void providerWasRebuilt() override;
    void providerWasCleared() override;

private:
    /** The row and column under a point in list coordinates (row -1 outside). */
    std::pair<int, int> findCell (juce::Point<int> listPosition) const;

    /** Posts f to the message thread when called on another one; true then. */
    bool deferToMessageThread (void (ScriptWatchTable::*f)());

    bool useNativeTooltips = false;
    std::unique_ptr<TooltipInfo> tooltip;
    int valueRefreshInterval = 500;
    int listRefreshTicks = 0;
    int tickCounter = 0;
    std::function<void (const juce::String&)> valueChangeLogger;
    bool fitHeightToContent = false;
    std::unique_ptr<juce::TextEditor> searchBox;
    Icons iconFactory;
    TableHeaderLookAndFeel headerLookAndFeel;
    Info::List allRoots;
    Info::List rows;
    ViewSettings viewSettings;
    juce::BigInteger changedRows;
    PopupCallback popupCallback;
    std::unique_ptr<juce::TableListBox> listBox;
    std::unique_ptr<VezuShapeButton> refreshButton, menuButton, expandAllButton, onlyPinnedButton;
    bool rebuildPending = false; // a rebuild met a compile holding the debug lock
    juce::Colour backgroundColour{ 0xff262626 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptWatchTable)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScriptWatchTable)
};

} // namespace vezu
