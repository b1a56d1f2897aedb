// One column of the preset browser (expansion -1, bank 0, category 1, preset 2): a list box
// over a list model that reads its folder from disk on every update, the Add / Rename /
// Delete strip below it and the background with the message of an empty or unset column.
#pragma once

#include "control/ControlledObject.h"
#include "ui/modal/TouchAndHoldComponent.h"
#include "engine/userpresets/PresetTagDatabase.h"
#include "ui/presetbrowser/TagList.h"

namespace vezu
{

class MainController;
class PresetBrowser;

class PresetBrowserColumn : public juce::Component,
                            public PresetBrowserChildComponentBase,
                            public TouchAndHoldComponent,
                            public juce::Button::Listener,
                            public juce::Label::Listener,
                            public TagList::Listener,
                            public juce::Timer
{
public:
    class ColumnListModel : public juce::ListBoxModel, public PresetBrowserChildComponentBase
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener();

            /** A row was chosen; the empty file for a row out of range. */
            virtual void selectionChanged (int columnIndex, int rowIndex, const juce::File& file, bool doubleClick) = 0;
            virtual void deleteEntry (int columnIndex, const juce::File& f) = 0;
            virtual void renameEntry (int columnIndex, int rowIndex, const juce::String& newName) = 0;
        };

        /** The star over a preset row that marks and toggles a favourite. */
        class FavoriteOverlay : public juce::Component, public juce::Button::Listener
        {
        public:
            FavoriteOverlay (ColumnListModel& model, int rowIndex);
            ~FavoriteOverlay() override;

            void refreshShape();
            void resized() override;
            void buttonClicked (juce::Button* b) override;

            juce::ShapeButton& getStar() noexcept { return *star; }

        private:
            std::unique_ptr<juce::ShapeButton> star;
            ColumnListModel& parent;
            const int index;
        };

        ColumnListModel (juce::Component* browserComponent, int columnIndex, Listener* listener);

        int getNumRows() override;
        void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void returnKeyPressed (int row) override;

        void update() override {}

        /** A preset is listed only while it carries every one of these tags. */
        void setTagFilter (const juce::StringArray& tags);
        const juce::Array<juce::Identifier>& getTagFilter() const noexcept { return tagFilter; }

        bool isRowUnderMouse (int row) const;

        juce::File getFileForIndex (int index) const { return entries[index]; }
        const juce::Array<juce::File>& getEntries() const noexcept { return entries; }
        int getColumnIndex() const noexcept { return columnIndex; }

        virtual bool isExpansionModel() const { return false; }

        /** The row text: the name without extension, or the path below the root in a
            favourites list with full paths. */
        juce::String getTextForRow (int row) const;

        juce::String searchText;
        juce::var database;
        bool recursive = false;
        bool editMode = false;
        bool empty = false;
        bool showFavoritesOnly = false;
        Listener* listener = nullptr;
        bool listDirectories = true;
        juce::File currentDirectory;
        juce::File rootFolder;

    protected:
        juce::Array<juce::File> entries;

    private:
        void listPlain();
        void listMatches();
        void keepFavoritesAndSort();

        juce::Array<juce::Identifier> tagFilter;
        juce::SharedResourcePointer<PresetTagDatabase> tagDatabase;
        const int columnIndex;
    };

    /** The expansion column's rows: the root folder of every installed expansion in the
        handler's order (none while expansions are off), shown by the expansion's "Name". A
        click chooses an expansion; a click on the chosen one goes back to the user presets. */
    class ExpansionColumnModel : public ColumnListModel, public ControlledObject
    {
    public:
        explicit ExpansionColumnModel (PresetBrowser& browser);

        int getNumRows() override;
        void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        bool isExpansionModel() const override { return true; }

        /** The chosen row, -1 for none. */
        int selectedIndex = -1;
    };

    PresetBrowserColumn (MainController* mc, juce::Component* browserComponent, int columnIndex,
                         const juce::File& rootFolder, ColumnListModel::Listener* listener);
    ~PresetBrowserColumn() override;

    /** The folder the column shows; the empty file clears it. */
    void setNewRootDirectory (const juce::File& folder);
    juce::File getCurrentRoot() const { return currentRoot; }

    /** Selects the file's row (none when it is not listed); only sendNotification reports it. */
    void setSelectedFile (const juce::File& f, juce::NotificationType n);
    juce::File getSelectedFile() const { return selectedFile; }

    /** A new folder (bank and category columns) or the current state saved as a preset of
        that name; an existing preset is replaced only after the browser's confirmation. */
    void addEntry (const juce::String& name);

    /** The sub-folder of the folder at the index, sorted by path regardless of case. */
    static juce::File getChildDirectory (const juce::File& folder, int index);

    void updateButtonVisibility (bool forceHide);
    void setRowPadding (double padding);
    juce::Array<juce::var> getListAreaOffset() const { return listAreaOffset; }
    void setListAreaOffset (const juce::Array<juce::var>& offset);

    /** Index 0 edit strip, 1 add, 2 rename, 3 delete; others change nothing. */
    void setShowButton (int index, bool shouldShow);
    bool getShowButton (int index) const { return juce::isPositiveAndBelow (index, 4) && showButtons[index]; }

    void setModel (ColumnListModel* newModel, const juce::File& root);
    void clearRowHighlightAndRepaint();

    /** The message the column shows: "Select a ...", "Add a ...", "No results" or none. */
    juce::String getEmptyText() const;

    ColumnListModel& getModel() noexcept { return *listModel; }
    juce::ListBox& getListBox() noexcept { return *listbox; }
    juce::Rectangle<int> getListArea() const noexcept { return listArea; }
    int getColumnIndex() const noexcept { return index; }

    juce::TextButton& getAddButton() noexcept { return *addButton; }
    juce::TextButton& getRenameButton() noexcept { return *renameButton; }
    juce::TextButton& getDeleteButton() noexcept { return *deleteButton; }

    void update() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* b) override;
    void labelTextChanged (juce::Label* l) override;
    void tagSelectionChanged (const juce::StringArray& tags) override;
    void tagCacheNeedsRebuilding() override {}
    void timerCallback() override;
    void touchAndHold (juce::Point<int> downPosition) override;

    bool buttonsInsideBorder = false;
    int editButtonOffset = 10;
    int favoriteIconOffset = 0;
    bool isResultBar = false;

private:
    bool showButtons[4] = { true, true, true, true };
    double rowPadding = 0.0;
    juce::Rectangle<int> listArea;
    juce::Array<juce::var> listAreaOffset;
    const int index;
    juce::File currentRoot;
    juce::File selectedFile;

    std::unique_ptr<juce::TextButton> addButton;
    std::unique_ptr<juce::TextButton> renameButton;
    std::unique_ptr<juce::TextButton> deleteButton;
    std::unique_ptr<ColumnListModel> listModel;
    std::unique_ptr<juce::ListBox> listbox;
    MainController* mainController;
};

} // namespace vezu
