/*
 * Keeps the columns, notes and search state of a preset folder browser in step with the loaded
 * preset and the current expansion. Clicks arrive in selectionChanged(), which re-roots the
 * dependent columns and loads a clicked preset; changes made elsewhere arrive in presetChanged()
 * and expansionPackLoaded(), which move the columns to match. These paths share rootFile,
 * allPresets and currentlySelectedPreset, an index into allPresets with -1 for none, so
 * rebuildAllPresets() has to run after rootFile changes. The number of columns decides whether
 * presets are sought in the root, a bank or a category.
 */
#include "ui/presetbrowser/PresetBrowser.h"

#include "control/ModuleHost.h"
#include "engine/expansions/Expansion.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/presetbrowser/PresetBrowserDatabase.h"
#include "engine/userpresets/PresetTagDatabase.h"
#include "engine/userpresets/UserPresetHelpers.h"

namespace vezu
{

// The children are created before setSize(), updateFavoriteButton() and setLookAndFeel(), because
// these lead to resized() or to code that dereferences presetColumn and favoriteButton.
// setLookAndFeel() gets there through lookAndFeelChanged().
PresetBrowser::PresetBrowser (MainController* mc, int width, int height) : ControlledObject (mc)
{
    setName ("Preset Browser");

    auto& handler = getModuleHost()->getUserPresetHandler();
    rootFile = handler.getUserPresetFolder();

    // The tag cache indexes the folder the browser opens on (another folder marks it out of date).
    juce::SharedResourcePointer<PresetTagDatabase>()->setRootDirectory (rootFile);

    loadPresetDatabase (rootFile);
    handler.addListener (this);

    if (auto* expansions = getModuleHost()->getExpansionHandler(); expansions != nullptr && expansions->isEnabled())
        expansions->addListener (this);

    bankColumn = std::make_unique<PresetBrowserColumn> (mc, this, 0, rootFile, this);
    categoryColumn = std::make_unique<PresetBrowserColumn> (mc, this, 1, rootFile, this);
    presetColumn = std::make_unique<PresetBrowserColumn> (mc, this, 2, rootFile, this);

    for (auto* c : { bankColumn.get(), categoryColumn.get(), presetColumn.get() })
        addAndMakeVisible (c);

    searchBar = std::make_unique<PresetBrowserSearchBar> (this);
    addAndMakeVisible (*searchBar);

    closeButton = std::make_unique<juce::ShapeButton> ("Close", juce::Colours::white.withAlpha (0.5f),
                                                       juce::Colours::white.withAlpha (0.8f), juce::Colours::white);
    addChildComponent (*closeButton);

    noteLabel = std::make_unique<BetterLabel> (this);
    addAndMakeVisible (*noteLabel);
    noteLabel->addListener (this);
    // A single or double click opens the editor. The final false keeps the typed text when the
    // focus is lost, so leaving the field commits the notes through labelTextChanged().
    noteLabel->setEditable (true, true, false);
    noteLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    noteLabel->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    noteLabel->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    noteLabel->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    noteLabel->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    noteLabel->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    noteLabel->setJustificationType (juce::Justification::centred);

    tagList = std::make_unique<TagList> (mc, this);
    addAndMakeVisible (*tagList);

    favoriteButton = std::make_unique<juce::ShapeButton> ("Show Favorites", juce::Colours::white, juce::Colours::white,
                                                          juce::Colours::white);
    addAndMakeVisible (*favoriteButton);
    favoriteButton->addListener (this);

    modalInputWindow = std::make_unique<ModalWindow> (this);
    addAndMakeVisible (*modalInputWindow);
    modalInputWindow->setVisible (false);

    simple_css::setSelectorsOfComponent (this, { ".preset-browser" });
    simple_css::setSelectorsOfComponent (&bankColumn->getListBox(), { "#bank", ".column" });
    simple_css::setSelectorsOfComponent (&categoryColumn->getListBox(), { "#category", ".column" });
    simple_css::setSelectorsOfComponent (&presetColumn->getListBox(), { "#preset", ".column" });
    simple_css::setSelectorsOfComponent (noteLabel.get(), { ".notes" });

    closeButton->addListener (this);
    closeButton->setShape (PresetBrowserLookAndFeelMethods::createCloseIcon(), true, true, true);

    searchBar->inputLabel.addListener (this);
    // The search text has two listeners: the browser works out the filtering flag and the
    // wildcard, while the preset column hears the same change directly. The tag list is wired the
    // same way.
    searchBar->inputLabel.addListener (presetColumn.get());
    tagList->addTagListener (presetColumn.get());
    tagList->addTagListener (this);
    presetColumn->getModel().recursive = true;
    presetColumn->getListBox().updateContent();

    saveButton = std::make_unique<juce::TextButton> ("Save Preset");
    manageButton = std::make_unique<juce::TextButton> ("More");

    for (auto* b : { saveButton.get(), manageButton.get() })
    {
        addAndMakeVisible (b);
        b->addListener (this);
    }

    setSize (width, height);

    // Kept before rootFile may move to an expansion below, because selectionChanged() comes back
    // to this folder when it gets an empty File for column -1.
    defaultRoot = rootFile;

    // Opened while an expansion is current, the browser starts with that expansion's presets.
    if (auto* expansions = getModuleHost()->getExpansionHandler())
    {
        if (auto* e = expansions->getCurrentExpansion())
        {
            rootFile = e->getSubDirectory (FileHandlerBase::UserPresets);
            currentExpansion = e;
        }
    }

    // The columns were built on the user preset folder, so the bank column is pointed at the final
    // root, the one rebuildAllPresets() then scans.
    bankColumn->setNewRootDirectory (rootFile);
    rebuildAllPresets();

    // The index is still -1 when the loaded preset does not lie below rootFile, for example a user
    // preset while an expansion's folder is shown. The columns then keep their starting state.
    if (currentlySelectedPreset != -1)
        showLoadedPreset();

    updateFavoriteButton();
    setOpaque (false);
    setLookAndFeel (&defaultLookAndFeel);
}

PresetBrowser::~PresetBrowser()
{
    // The handlers belong to the host and do not end with the browser, so it leaves them first and
    // gets no callback while it is being taken apart.
    getModuleHost()->getUserPresetHandler().removeListener (this);

    if (auto* expansions = getModuleHost()->getExpansionHandler())
        expansions->removeListener (this);

    if (rootFile.isDirectory())
        savePresetDatabase (rootFile);

    // presetColumn is declared after searchBar and is therefore destroyed before it. Without this
    // removal the label would hold a pointer to a dead column for that time.
    searchBar->inputLabel.removeListener (this);
    searchBar->inputLabel.removeListener (presetColumn.get());
    tagList->removeTagListener (this);
    tagList->removeTagListener (presetColumn.get());
    closeButton->removeListener (this);
    // Lets go of defaultLookAndFeel before that member is destroyed. The change also runs
    // updateFavoriteButton() once more, so this has to happen while the favourites button and the
    // preset column still exist.
    setLookAndFeel (nullptr);

    // The modal window and the columns reach back into the browser while they go.
    modalInputWindow = nullptr;
}

// Looks ------------------------------------------------------------------------------------------

PresetBrowserLookAndFeelMethods& PresetBrowser::getPresetBrowserLookAndFeel()
{
    // getLookAndFeel() also searches the parents, so a look set further up can take over the
    // drawing. One without these methods gives a null cast and the browser's own look is used.
    if (auto* methods = dynamic_cast<PresetBrowserLookAndFeelMethods*> (&getLookAndFeel()))
        return *methods;

    return defaultLookAndFeel;
}

// Carries the toggle state over to the icon, the preset model and the layout. It also runs on each
// look-and-feel change, because the icon's shape comes from the look.
void PresetBrowser::updateFavoriteButton()
{
    filtering = currentWildcard != "*" || favoriteButton->getToggleState();

    auto& laf = getPresetBrowserLookAndFeel();
    const bool on = favoriteButton->getToggleState();
    favoriteButton->setShape (laf.createPresetBrowserIcons (on ? "favorite_on" : "favorite_off"), false, true, true);
    favoriteButton->repaint();

    // The model's flag is set before updateContent(), which makes the list ask the model for its
    // rows again; the other way round it would keep the rows of the previous state.
    presetColumn->getModel().showFavoritesOnly = on;
    presetColumn->getListBox().updateContent();
    resized();
}

// Presets ----------------------------------------------------------------------------------------

void PresetBrowser::rebuildAllPresets()
{
    // Files may have come, gone or been renamed: the tag cache reads them again when next asked.
    juce::SharedResourcePointer<PresetTagDatabase>()->markDirty();

    allPresets = rootFile.isDirectory() ? rootFile.findChildFiles (juce::File::findFiles, true, "*.preset")
                                        : juce::Array<juce::File>();

    // Runs before the search below, since taking entries out afterwards would shift the positions
    // that currentlySelectedPreset refers to.
    UserPresetHelpers::removeInvalidPresetFiles (nullptr, allPresets);

    const auto loaded = getModuleHost()->getUserPresetHandler().getCurrentlyLoadedFile();
    // The old index belonged to the old array. With A, B and C listed and B loaded the index is 1;
    // once A is deleted, the next rebuild finds B at 0. Without a match it stays -1.
    currentlySelectedPreset = -1;

    for (int i = 0; i < allPresets.size(); ++i)
    {
        if (allPresets.getReference (i).getFullPathName() == loaded.getFullPathName())
        {
            currentlySelectedPreset = i;
            break;
        }
    }

    // With a single column there is no bank or category click to give the preset column its
    // folder, so the rebuild does it.
    if (numColumns == 1)
    {
        presetColumn->setNewRootDirectory (rootFile);
        presetColumn->getListBox().repaint();
        // A JUCE Array returns a default-constructed element for an index out of range, so -1
        // passes an empty File here instead of failing. selectionChanged() and presetChanged()
        // rely on the same behaviour.
        presetColumn->setSelectedFile (allPresets[currentlySelectedPreset], juce::dontSendNotification);
        bankColumn->getListBox().repaint();
        presetColumn->updateButtonVisibility (false);
    }
}

void PresetBrowser::showLoadedPreset()
{
    if (currentlySelectedPreset == -1)
        return;

    const auto file = allPresets[currentlySelectedPreset];
    const auto category = file.getParentDirectory();
    // With three columns, Root/Bank/Cat/Lead.preset gives Cat as the category and Bank as the
    // bank. With two, Root/Bank/Lead.preset has its bank as the direct parent, so both names mean
    // the same folder.
    const auto bank = numColumns == 2 ? category : category.getParentDirectory();

    // The selections are silent, so selectionChanged() does not run and empty the columns further
    // right. Each column therefore gets its root by hand, before the file inside that root is
    // selected.
    bankColumn->setSelectedFile (bank, juce::dontSendNotification);
    categoryColumn->setNewRootDirectory (bank);
    categoryColumn->setSelectedFile (category, juce::dontSendNotification);
    presetColumn->setNewRootDirectory (numColumns == 2 ? bank : category);
    presetColumn->setSelectedFile (file, juce::dontSendNotification);
    saveButton->setEnabled (true);

    if (auto* expansions = getModuleHost()->getExpansionHandler(); expansionColumn != nullptr && expansions != nullptr)
        if (auto* e = expansions->getCurrentExpansion())
            expansionColumn->setSelectedFile (e->getRootFolder(), juce::dontSendNotification);
}

// The folder whose presets the last column lists. It is an empty File while the level it depends
// on has no selection, such as three columns with a bank but no category chosen.
juce::File PresetBrowser::presetFolderForColumns() const
{
    return numColumns == 3 ? currentCategoryFile : numColumns == 2 ? currentBankFile : rootFile;
}

void PresetBrowser::showNotesOf (const juce::File& f)
{
    // Set silently, because a notification would reach labelTextChanged() and write the text just
    // read straight back to a file.
    noteLabel->setText (UserPresetHelpers::readNotes (f), juce::dontSendNotification);
}

// Each branch resets what depends on the clicked column: -1 starts over from a new root, 0 and 1
// re-root the columns further right, and 2 loads the file.
void PresetBrowser::selectionChanged (int columnIndex, int, const juce::File& f, bool)
{
    if (columnIndex == -1)
    {
        // Another set of presets: the columns start again from its root.
        currentBankFile = juce::File();
        currentCategoryFile = juce::File();
        auto* expansions = getModuleHost()->getExpansionHandler();

        // For column -1, f is the expansion's root folder, and its presets lie in a subfolder. An
        // empty File stands for the user presets.
        if (f != juce::File())
        {
            rootFile = f.getChildFile ("UserPresets");
            currentExpansion = expansions != nullptr ? expansions->getExpansionFromRootFile (f) : nullptr;
        }
        else
        {
            rootFile = defaultRoot;
            currentExpansion = nullptr;
        }

        if (expansionColumn != nullptr)
            expansionColumn->repaint();

        bankColumn->setModel (new PresetBrowserColumn::ColumnListModel (this, 0, this), rootFile);
        categoryColumn->setModel (new PresetBrowserColumn::ColumnListModel (this, 1, this), rootFile);
        auto* presets = new PresetBrowserColumn::ColumnListModel (this, 2, this);
        presets->listDirectories = false;
        presetColumn->setModel (presets, rootFile);

        bankColumn->setNewRootDirectory (rootFile);
        // The category was emptied above, so this column and the preset column have no folder
        // until a bank is chosen.
        categoryColumn->setNewRootDirectory (currentCategoryFile);
        presetColumn->setNewRootDirectory (juce::File());

        // Loaded before the next line hands it to the new preset model, which would otherwise get
        // the database of the previous root.
        loadPresetDatabase (rootFile);
        presets->database = presetDatabase;
        // Comes last because it scans the new rootFile and, with one column, replaces the empty
        // root the preset column was just given.
        rebuildAllPresets();
    }
    else if (columnIndex == 0)
    {
        currentBankFile = f;

        if (numColumns == 3)
        {
            categoryColumn->setNewRootDirectory (currentBankFile);
            // The old category lies in the previous bank, so it is dropped and the preset column
            // stays empty until a category of the new bank is picked.
            currentCategoryFile = juce::File();
            presetColumn->setNewRootDirectory (juce::File());
            categoryColumn->getListBox().repaint();
            presetColumn->getListBox().repaint();
            bankColumn->updateButtonVisibility (false);
        }
        else
        {
            // With fewer than three columns there is no category step, so the bank itself holds
            // the listed presets.
            presetColumn->setNewRootDirectory (currentBankFile);
            presetColumn->getListBox().repaint();
            presetColumn->setSelectedFile (allPresets[currentlySelectedPreset], juce::dontSendNotification);
            bankColumn->getListBox().repaint();
            bankColumn->updateButtonVisibility (false);
            presetColumn->updateButtonVisibility (false);
        }

        // Cleared silently: a notification would make labelTextChanged() write empty notes to the
        // loaded preset.
        noteLabel->setText ({}, juce::dontSendNotification);
    }
    else if (columnIndex == 1)
    {
        currentCategoryFile = f;
        presetColumn->setNewRootDirectory (currentCategoryFile);
        presetColumn->getListBox().repaint();
        presetColumn->setSelectedFile (allPresets[currentlySelectedPreset], juce::dontSendNotification);
        bankColumn->getListBox().repaint();
        categoryColumn->updateButtonVisibility (false);
        presetColumn->updateButtonVisibility (false);
        noteLabel->setText ({}, juce::dontSendNotification);
    }
    else if (columnIndex == 2)
    {
        // The expansion is made current before its preset is loaded. The synchronous notification
        // comes back through expansionPackLoaded() during this call and raises expansionSwitched,
        // so the next presetChanged() does the full update.
        if (auto* expansions = getModuleHost()->getExpansionHandler();
            expansions != nullptr && expansions->getCurrentExpansion() != currentExpansion.get())
            expansions->setCurrentExpansion (currentExpansion.get(), juce::sendNotificationSync);

        if (f.getFullPathName().isNotEmpty() && !f.isDirectory())
        {
            UserPresetHelpers::loadUserPresetFromFile (*getModuleHost(), f);
            // Gives -1 if the file is not in allPresets, for instance one added to the folder
            // since the last rebuild.
            currentlySelectedPreset = allPresets.indexOf (f);
            showNotesOf (f);
            saveButton->setEnabled (true);
        }

        bankColumn->getListBox().repaint();
        categoryColumn->getListBox().repaint();
        presetColumn->updateButtonVisibility (false);
    }
}

void PresetBrowser::presetChanged (const juce::File& newPreset)
{
    const auto selected = allPresets[currentlySelectedPreset];

    // Also a load without a file (the default preset) while no listed preset is selected: the
    // columns stay where the user left them.
    if (!expansionSwitched && selected.getFullPathName() == newPreset.getFullPathName())
    {
        presetColumn->setSelectedFile (newPreset, juce::dontSendNotification);
        return;
    }

    // The expansion goes first because the -1 branch of selectionChanged() empties the columns and
    // fills allPresets anew.
    if (expansionColumn != nullptr)
        expansionColumn->setSelectedFile (
            currentExpansion != nullptr ? currentExpansion->getRootFolder() : juce::File(), juce::sendNotification);

    // Looked up after the expansion step, which may replace allPresets, and before the bank and
    // category steps, whose branches read the index to select the preset again.
    currentlySelectedPreset = allPresets.indexOf (newPreset);

    if (numColumns == 3)
    {
        const auto category = newPreset.getParentDirectory();
        // Bank before category: the bank branch of selectionChanged() clears the category, so the
        // reverse order would undo the category's selection.
        bankColumn->setSelectedFile (category.getParentDirectory(), juce::sendNotification);
        categoryColumn->setSelectedFile (category, juce::sendNotification);
    }
    else if (numColumns == 2)
    {
        bankColumn->setSelectedFile (newPreset.getParentDirectory(), juce::sendNotification);
    }

    presetColumn->setSelectedFile (newPreset, juce::dontSendNotification);
    saveButton->setEnabled (true);
    // Has to follow the column selections, since the bank and category branches empty the notes
    // label.
    showNotesOf (newPreset);
    expansionSwitched = false;
}

void PresetBrowser::expansionPackCreated (Expansion*)
{
    if (expansionColumn != nullptr)
        expansionColumn->update();
}

void PresetBrowser::expansionPackLoaded (Expansion* e)
{
    expansionSwitched = true;
    // Without an expansion column, any expansion counts as none here and the browser goes to the
    // user presets.
    auto* shown = expansionColumn != nullptr ? e : nullptr;

    // Already shown (a preset click hands the browser's expansion to the handler, which tells
    // it back here): the columns stay, so the clicked column's model is not replaced under it.
    if (shown == currentExpansion.get())
        return;

    selectionChanged (-1, -1, shown != nullptr ? shown->getRootFolder() : juce::File(), false);
}

// Labels, tags and buttons -----------------------------------------------------------------------

void PresetBrowser::labelTextChanged (juce::Label* l)
{
    // Committed notes go to the selected preset. Any other label that reports here is taken as the
    // search field.
    if (l == noteLabel.get())
    {
        UserPresetHelpers::writeNotes (allPresets[currentlySelectedPreset], noteLabel->getText());
        return;
    }

    const auto text = l->getText();
    filtering = !currentTagSelection.isEmpty() || text.isNotEmpty() || favoriteButton->getToggleState();
    // Typing "pad" gives "*pad*". With no text, no tags and the favourites toggle off, the pattern
    // is "*".
    currentWildcard = filtering ? "*" + text + "*" : "*";
    resized();
}

void PresetBrowser::tagSelectionChanged (const juce::StringArray& tags)
{
    currentTagSelection = tags;
    filtering = !currentTagSelection.isEmpty() || currentWildcard != "*" || favoriteButton->getToggleState();
    resized();
}

void PresetBrowser::buttonClicked (juce::Button* b)
{
    if (b == closeButton.get())
    {
        // The last step on this path, so no member is touched once destroy() has run.
        destroy();
    }
    else if (b == saveButton.get())
    {
        savePreset();
    }
    else if (b == manageButton.get())
    {
        showMoreMenu();
    }
    else if (b == favoriteButton.get())
    {
        // Nothing here makes the button toggle on a click, so the state is flipped by hand,
        // silently, as a notification would call buttonClicked() again and flip it back.
        favoriteButton->setToggleState (!favoriteButton->getToggleState(), juce::dontSendNotification);
        updateFavoriteButton();
    }
}

// f counts only for Delete, while text and rowIndex count only for the other actions.
void PresetBrowser::openModalAction (ModalWindow::ActionType action, const juce::String& text, const juce::File& f,
                                     int columnIndex, int rowIndex)
{
    if (action == ModalWindow::Delete)
        modalInputWindow->confirmDelete (columnIndex, f);
    else
        modalInputWindow->addActionToStack (action, text, columnIndex, rowIndex);
}

void PresetBrowser::openDeleteConfirmation (int columnIndex, const juce::File& f)
{
    modalInputWindow->confirmDelete (columnIndex, f);
}

void PresetBrowser::confirmReplacement (const juce::File& newContent, const juce::File& fileToReplace)
{
    modalInputWindow->confirmReplacement (newContent, fileToReplace);
}

// The rest ---------------------------------------------------------------------------------------

juce::Array<PresetBrowserColumn*> PresetBrowser::getColumns() const
{
    juce::Array<PresetBrowserColumn*> columns;

    if (expansionColumn != nullptr)
        columns.add (expansionColumn.get());

    columns.addArray ({ bankColumn.get(), categoryColumn.get(), presetColumn.get() });
    return columns;
}

// Columns that the current layout does not use are returned too; only -1 can give null among the
// valid indices, while there is no expansion column.
PresetBrowserColumn* PresetBrowser::getColumn (int columnIndex)
{
    switch (columnIndex)
    {
    case -1:
        return expansionColumn.get();
    case 0:
        return bankColumn.get();
    case 1:
        return categoryColumn.get();
    case 2:
        return presetColumn.get();
    default:
        return nullptr;
    }
}

juce::Point<int> PresetBrowser::getIndexUnderMouse (juce::Point<int> browserPosition)
{
    for (auto* c : getColumns())
    {
        if (!c->isVisible() || !c->getBounds().contains (browserPosition))
            continue;

        // Measured in the list box's own coordinates: the box already sits below the list area
        // offset, so taking the offset off again (or measuring from the column's top, which lies
        // above the box's border and inset) names a row the mouse is not over.
        auto& lb = c->getListBox();
        const auto local = lb.getLocalPoint (this, browserPosition);
        // Over the empty space below the last row JUCE reports row -1, so the preset column gives
        // (2, -1) there.
        return { c->getModel().getColumnIndex(), lb.getRowContainingPosition (local.x, local.y) };
    }

    // -1 would be ambiguous, being both the expansion column's index and the row for empty space.
    return { -9000, -9000 };
}

void PresetBrowser::attachAdditionalMouseProperties (const juce::MouseEvent& e, juce::var& obj)
{
    auto* o = obj.getDynamicObject();

    // A value that holds no object has nowhere to put properties and is left as it is.
    if (o == nullptr)
        return;

    if (auto* lb = e.eventComponent->findParentComponentOfClass<juce::ListBox>())
    {
        // JUCE gives -1 when the component under the mouse is not itself one of the list's row
        // components.
        const int row = lb->getRowNumberOfComponent (e.eventComponent);
        auto* column = e.eventComponent->findParentComponentOfClass<PresetBrowserColumn>();

        o->setProperty ("target", "listItem");
        o->setProperty ("rowIndex", row);

        // A list outside a preset browser column still reports its target and row, just without
        // the column index and file.
        if (column != nullptr)
        {
            o->setProperty ("columnIndex", column->getModel().getColumnIndex());
            o->setProperty ("file", column->getModel().getFileForIndex (row).getFullPathName());
        }
    }
    else if (e.eventComponent == favoriteButton.get())
    {
        o->setProperty ("target", "favoriteButton");
        o->setProperty ("buttonState", favoriteButton->getToggleState());
    }
    else if (e.eventComponent == saveButton.get())
    {
        o->setProperty ("target", "saveButton");
    }
}

void PresetBrowser::loadPresetDatabase (const juce::File& folder)
{
    // The browser holds one folder's database at a time, so loading replaces the previous contents
    // entirely.
    presetDatabase = PresetBrowserDatabase::load (folder);
}

juce::Result PresetBrowser::savePresetDatabase (const juce::File& folder)
{
    return PresetBrowserDatabase::save (presetDatabase, folder);
}

} // namespace vezu
