// The user preset browser: bank, category and preset columns over the preset folder, a
// search bar, the favourites button, the notes of the loaded preset, the save and "More"
// buttons, and a modal child window for names and confirmations. A single click on a preset
// loads it; presets loaded elsewhere are followed. Message thread only.
#pragma once

#include "control/ControlledObject.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "ui/modal/QuasiModalComponent.h"
#include "ui/presetbrowser/PresetBrowserColumn.h"
#include "ui/scriptcomponents/ComponentWithAdditionalMouseProperties.h"

namespace vezu
{

class PresetBrowser : public juce::Component,
                      public ControlledObject,
                      public QuasiModalComponent,
                      public juce::Button::Listener,
                      public ComponentWithAdditionalMouseProperties,
                      public PresetBrowserColumn::ColumnListModel::Listener,
                      public juce::Label::Listener,
                      public UserPresetHandler::Listener,
                      public ExpansionHandler::Listener,
                      public TagList::Listener
{
public:
    /** What a panel (or any other owner) sets on a browser; setOptions() applies it. */
    struct Options
    {
        juce::Colour highlightColour{ 0xffffa8a8 };
        juce::Colour backgroundColour{ 0x00000000 };
        juce::Colour textColour{ 0xe6ffffff };
        juce::Font font;
        int numColumns = 3;
        juce::Array<juce::var> columnWidthRatios;
        bool showNotesLabel = true;
        bool showEditButtons = true;
        bool showAddButton = true;
        bool showRenameButton = true;
        bool showDeleteButton = true;
        bool showSearchBar = true;
        bool buttonsInsideBorder = false;
        int editButtonOffset = 10;
        int favoriteIconOffset = 0;
        juce::Array<juce::var> listAreaOffset;
        juce::Array<juce::var> columnRowPadding;
        juce::Array<juce::var> searchBarBounds;
        juce::Array<juce::var> favoriteButtonBounds;
        juce::Array<juce::var> moreButtonBounds;
        juce::Array<juce::var> saveButtonBounds;
        bool showSaveButton = true;
        bool showFolderButton = true;
        bool showFavoriteIcons = true;
        bool showFullPathFavorites = false;
        bool showExpansions = false;
    };

    /** The browser's child for names and confirmations: a stack of requests, the newest shown. */
    class ModalWindow : public juce::Component, public PresetBrowserChildComponentBase, public juce::Button::Listener
    {
    public:
        enum ActionType
        {
            None = 0,
            Rename,
            Add,
            Delete,
            Replace
        };

        struct Action
        {
            ActionType type = None;
            juce::File replacedFile;
            juce::File file;
            int columnIndex = -1;
            int rowIndex = -1;
        };

        explicit ModalWindow (PresetBrowser* browser);
        ~ModalWindow() override;

        void confirmReplacement (const juce::File& newContent, const juce::File& fileToReplace);
        void confirmDelete (int columnIndex, const juce::File& f);
        void addActionToStack (ActionType type, const juce::String& initialText, int columnIndex, int rowIndex);
        void refreshModalWindow();

        juce::String getTitleText() const;
        juce::String getCommand() const;
        Action getCurrentAction() const { return stack.isEmpty() ? Action() : stack.getLast(); }
        int getNumPendingActions() const noexcept { return stack.size(); }

        juce::TextButton& getOkButton() noexcept { return okButton; }
        juce::TextButton& getCancelButton() noexcept { return cancelButton; }
        BetterLabel& getInputLabel() noexcept { return inputLabel; }

        void update() override {}
        void buttonClicked (juce::Button* b) override;
        bool keyPressed (const juce::KeyPress& k) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        /** Names that could leave their folder: a separator, "..", a leading "." or a control
            character. */
        static bool isValidName (const juce::String& name);

    private:
        juce::String rejectedName;
        std::unique_ptr<juce::LookAndFeel> buttonLookAndFeel; // the alert windows' look, for both buttons
        juce::TextButton okButton{ "OK" };
        juce::TextButton cancelButton{ "Cancel" };
        juce::Array<Action> stack;
        BetterLabel inputLabel;
    };

    explicit PresetBrowser (MainController* mc, int width = 810, int height = 500);
    ~PresetBrowser() override;

    // Options -----------------------------------------------------------------------------------

    void setOptions (const Options& o);
    void setHighlightColourAndFont (juce::Colour highlight, juce::Colour background, juce::Font f);
    void setNumColumnsToShow (int numColumns);
    int getNumColumns() const noexcept { return numColumns; }

    /** 1 the save button, 0 the "More" button. */
    void setShowTopButton (int buttonId, bool shouldShow);

    /** 0 the edit strip, 1 add, 2 rename, 3 delete, in every column. */
    void setShowColumnButton (int buttonId, bool shouldShow);
    void setEditButtonOffset (int offset);
    void setButtonsInsideBorder (bool inside);
    void setShowSearchBar (bool shouldShow);
    void setShowNotesLabel (bool shouldShow);
    void setListAreaOffset (const juce::Array<juce::var>& offset);
    void setColumnRowPadding (const juce::Array<juce::var>& padding);
    void setFavoriteIconOffset (int offset);
    void setShowFavoriteIcons (bool shouldShow) { showFavoriteIcons = shouldShow; }
    void setShowFullPathFavorites (bool shouldShow) { fullPathFavorites = shouldShow; }

    bool isShowingFavoriteIcons() const noexcept { return showFavoriteIcons; }
    bool isShowingFullPathFavorites() const noexcept { return fullPathFavorites; }

    // State ---------------------------------------------------------------------------------------

    void rebuildAllPresets();
    void showLoadedPreset();
    void updateFavoriteButton();

    const juce::Array<juce::File>& getAllPresets() const noexcept { return allPresets; }
    int getSelectedPresetIndex() const noexcept { return currentlySelectedPreset; }
    bool isFiltering() const noexcept { return filtering; }
    const juce::String& getSearchWildcard() const noexcept { return currentWildcard; }
    juce::File getRootFolder() const { return rootFile; }
    juce::File getCurrentBank() const { return currentBankFile; }
    juce::File getCurrentCategory() const { return currentCategoryFile; }
    const juce::var& getPresetDatabase() const noexcept { return presetDatabase; }

    void loadPresetDatabase (const juce::File& folder);
    juce::Result savePresetDatabase (const juce::File& folder);

    /** The expansion the browser shows the presets of (none: the user presets). */
    Expansion* getCurrentExpansion() const { return currentExpansion.get(); }

    /** The column of the index (-1 expansion, 0 bank, 1 category, 2 preset), or none. */
    PresetBrowserColumn* getColumn (int columnIndex);

    /** (column index, row) of the list row at the point, (-9000, -9000) outside every column. */
    juce::Point<int> getIndexUnderMouse (juce::Point<int> browserPosition);

    bool isReadOnly (const juce::File&) const { return false; }

    /** Delete asks for confirmation; the other actions open the modal window with the text. */
    void openModalAction (ModalWindow::ActionType action, const juce::String& text, const juce::File& f,
                          int columnIndex, int rowIndex);
    void openDeleteConfirmation (int columnIndex, const juce::File& f);
    void confirmReplacement (const juce::File& newContent, const juce::File& fileToReplace);

    /** Moves the new content onto the file, keeping the replaced file's notes and tags. A move
        that fails keeps the file and is reported; the lists show what is on disk either way. */
    juce::Result replaceFile (const juce::File& newContent, const juce::File& fileToReplace);

    /** Writes the current state next to the loaded preset and asks to replace it. */
    void savePreset();

    /** Where failures of file operations go (a message box unless set). */
    std::function<void (const juce::String& message)> onError;

    /** Adds what lies under the mouse to a script mouse event object. */
    void attachAdditionalMouseProperties (const juce::MouseEvent& e, juce::var& obj) override;

    /** The drawing methods of the nearest look-and-feel that has them, else the browser's own. */
    PresetBrowserLookAndFeelMethods& getPresetBrowserLookAndFeel();

    // Parts, for owners and tests ---------------------------------------------------------------

    PresetBrowserSearchBar& getSearchBar() noexcept { return *searchBar; }
    BetterLabel& getNotesLabel() noexcept { return *noteLabel; }
    TagList& getTagList() noexcept { return *tagList; }
    juce::ShapeButton& getCloseButton() noexcept { return *closeButton; }
    juce::ShapeButton& getFavoriteButton() noexcept { return *favoriteButton; }
    juce::TextButton& getSaveButton() noexcept { return *saveButton; }
    juce::TextButton& getMoreButton() noexcept { return *manageButton; }
    ModalWindow& getModalWindow() noexcept { return *modalInputWindow; }

    /** The "more" menu: the preset folder and the collection items, scoped to the selected
        category (or all presets). */
    juce::PopupMenu createMoreMenu() const;
    void performMoreMenuItem (int itemId);

    // Callbacks -----------------------------------------------------------------------------------

    void selectionChanged (int columnIndex, int rowIndex, const juce::File& f, bool doubleClick) override;
    void deleteEntry (int columnIndex, const juce::File& f) override;
    void renameEntry (int columnIndex, int rowIndex, const juce::String& newName) override;
    void buttonClicked (juce::Button* b) override;
    void labelTextChanged (juce::Label* l) override;
    void presetChanged (const juce::File& newPreset) override;
    void presetListUpdated() override { rebuildAllPresets(); }
    void tagSelectionChanged (const juce::StringArray& tags) override;
    void tagCacheNeedsRebuilding() override {}

    /** The expansion list changed: the expansion column lists again. */
    void expansionPackCreated (Expansion* e) override;

    /** The current expansion changed: the browser shows its presets (or the user presets). */
    void expansionPackLoaded (Expansion* e) override;

    void lookAndFeelChanged() override { updateFavoriteButton(); }
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::File presetFolderForColumns() const;
    void showExpansionColumn (bool shouldShow);

    /** Each column but the expansion column, and that one first while it exists. */
    juce::Array<PresetBrowserColumn*> getColumns() const;
    void reportError (const juce::String& message);
    void showMoreMenu();
    void showNotesOf (const juce::File& f);

    DefaultPresetBrowserLookAndFeel defaultLookAndFeel;
    int numColumns = 3;
    juce::Array<juce::var> columnWidthRatios;
    juce::Array<juce::var> searchBarBounds;
    juce::Array<juce::var> favoriteButtonBounds;
    juce::Array<juce::var> saveButtonBounds;
    juce::Array<juce::var> moreButtonBounds;
    juce::File defaultRoot;
    juce::File rootFile;
    juce::File currentBankFile;
    juce::File currentCategoryFile;
    std::unique_ptr<PresetBrowserSearchBar> searchBar;
    std::unique_ptr<PresetBrowserColumn> expansionColumn;
    std::unique_ptr<PresetBrowserColumn> bankColumn;
    std::unique_ptr<PresetBrowserColumn> categoryColumn;
    std::unique_ptr<PresetBrowserColumn> presetColumn;
    std::unique_ptr<BetterLabel> noteLabel;
    std::unique_ptr<TagList> tagList;
    std::unique_ptr<juce::ShapeButton> closeButton;
    std::unique_ptr<juce::ShapeButton> favoriteButton;
    std::unique_ptr<ModalWindow> modalInputWindow;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> manageButton;
    juce::Array<juce::File> allPresets;
    int currentlySelectedPreset = -1;
    bool showFavoriteIcons = true;
    bool fullPathFavorites = false;
    bool filtering = false;
    juce::String currentWildcard = "*";
    juce::StringArray currentTagSelection;
    juce::var presetDatabase;
    juce::WeakReference<Expansion> currentExpansion;
    bool expansionSwitched = false;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowser)
};

} // namespace vezu
