// What a column lists: its folder (or, while searching or filtering by tags, every preset
// below the root), which rows count, the order, how a row is drawn and what a click reports.

#include "ui/presetbrowser/PresetBrowser.h"
#include "ui/presetbrowser/PresetBrowserDatabase.h"
#include "control/ModuleHost.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/userpresets/UserPresetHelpers.h"

namespace vezu
{

namespace
{
bool isListablePreset (const juce::File& f)
{
    // The extension is compared with its case, so "Lead.PRESET" is not listed.
    return !f.isHidden() && !f.getFileName().startsWithChar ('.') && f.getFileExtension() == ".preset";
}

// The name after the last separator, cut before the last "." that follows it.
juce::String nameWithoutExtension (const juce::File& f)
{
    return f.getFileNameWithoutExtension();
}
} // namespace

PresetBrowserColumn::ColumnListModel::Listener::~Listener() = default;

PresetBrowserColumn::ColumnListModel::ColumnListModel (juce::Component* browserComponent, int columnIndex_, Listener* l)
    : PresetBrowserChildComponentBase (browserComponent), listener (l), columnIndex (columnIndex_)
{
}

// Replaces the entries from disk on each call, so a row number is valid only until the next one.
// The list box calls this inside updateContent().
int PresetBrowserColumn::ColumnListModel::getNumRows()
{
    if (searchText.isEmpty() && tagFilter.isEmpty())
        listPlain();
    else
        listMatches();

    return entries.size();
}

void PresetBrowserColumn::ColumnListModel::listPlain()
{
    // Favourites are gathered from all folders below the root, so the current directory does not
    // matter for them.
    const auto folder = showFavoritesOnly ? rootFolder : currentDirectory;

    if (!folder.isDirectory())
    {
        entries.clear();
        return;
    }

    entries = folder.findChildFiles (listDirectories ? juce::File::findDirectories : juce::File::findFiles,
                                     recursive || showFavoritesOnly, "*");

    // Hidden entries and names with a leading "." never show; presets also need the ".preset"
    // extension and every expansion they ask for.
    auto* pb = getPresetBrowser();
    auto* mc = pb != nullptr ? pb->getMainController() : nullptr;

    entries.removeIf (
        [mc] (const juce::File& f)
        {
            if (f.isHidden() || f.getFileName().startsWithChar ('.'))
                return true;

            if (f.isDirectory())
                return false;

            return f.getFileExtension() != ".preset" || !PresetBrowserDatabase::matchesAvailableExpansions (mc, f);
        });

    keepFavoritesAndSort();
}

// Searches everything below the root and lists preset files even in a column that otherwise shows
// folders. With both a text and tags set, a file has to match both.
void PresetBrowserColumn::ColumnListModel::listMatches()
{
    auto all = rootFolder.isDirectory() ? rootFolder.findChildFiles (juce::File::findFiles, true, "*")
                                        : juce::Array<juce::File>();
    entries.clear();

    // The tags come from the cache, which reads the files only when they changed.
    if (!tagFilter.isEmpty())
    {
        // The database is shared with its other users, who may have left another root or filter in
        // it. Root, cache and filter are therefore set again before the loop asks for matches.
        tagDatabase->setRootDirectory (rootFolder);
        tagDatabase->buildDataBase (false);
        tagDatabase->setTagFilter (tagFilter);
    }

    for (const auto& f : all)
    {
        // The full path: bank and category names match, and so does the root's own path.
        if (searchText.isNotEmpty() && !f.getFullPathName().containsIgnoreCase (searchText))
            continue;

        if (!tagFilter.isEmpty() && !tagDatabase->matchesTagFilter (f))
            continue;

        if (isListablePreset (f))
            entries.add (f);
    }

    keepFavoritesAndSort();
}

void PresetBrowserColumn::ColumnListModel::keepFavoritesAndSort()
{
    // Folders cannot be favourites, so the bank and category columns skip this step.
    if (columnIndex == 2 && showFavoritesOnly)
    {
        const auto db = database;
        entries.removeIf ([&db] (const juce::File& f) { return !PresetBrowserDatabase::isFavorite (db, f); });
    }

    struct ByPathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    };

    ByPathIgnoringCase sorter;
    // Sorting by full path keeps the presets of one folder together: "A/z.preset" comes before
    // "B/a.preset".
    entries.sort (sorter, false);
    // The column's getEmptyText() reads this flag to choose its message.
    empty = entries.isEmpty();
}

void PresetBrowserColumn::ColumnListModel::setTagFilter (const juce::StringArray& tags)
{
    // Changes the filter but not the rows; the caller has to update the list box afterwards. Empty
    // strings are skipped because an Identifier must not be empty, so a list of nothing but empty
    // strings switches the filter off.
    tagFilter.clearQuick();

    for (const auto& t : tags)
        if (t.isNotEmpty())
            tagFilter.add (juce::Identifier (t));
}

juce::String PresetBrowserColumn::ColumnListModel::getTextForRow (int row) const
{
    const auto f = entries[row];
    auto* pb = getPresetBrowser();

    // The relative path keeps the extension: for "Bank/Soft/Lead.preset" below the root this
    // returns the whole path, while the plain name would be "Lead".
    if (showFavoritesOnly && pb != nullptr && pb->isShowingFullPathFavorites())
        return f.getRelativePathFrom (rootFolder);

    return nameWithoutExtension (f);
}

void PresetBrowserColumn::ColumnListModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height,
                                                             bool rowIsSelected)
{
    // The list box may still paint a row that the latest listing no longer has.
    if (!juce::isPositiveAndBelow (rowNumber, entries.size()))
        return;

    auto* pb = getPresetBrowser();

    if (pb == nullptr)
        return;

    auto* column = pb->getColumn (columnIndex);
    juce::Component& target =
        column != nullptr ? static_cast<juce::Component&> (column->getListBox()) : static_cast<juce::Component&> (*pb);

    // One pixel stays free above and below, so a row 32 high is drawn from y 1 with height 30.
    getPresetBrowserLookAndFeel().drawPresetBrowserListItem (g, target, columnIndex, rowNumber,
                                                             getTextForRow (rowNumber), { 0, 1, width, height - 2 },
                                                             rowIsSelected, editMode, isRowUnderMouse (rowNumber));
}

juce::Component* PresetBrowserColumn::ColumnListModel::refreshComponentForRow (int rowNumber, bool,
                                                                               juce::Component* existing)
{
    // The list box hands over ownership of the old component. It is replaced each time because an
    // overlay keeps the row number it was built with.
    delete existing;

    auto* pb = getPresetBrowser();

    if (columnIndex == 2 && pb != nullptr && pb->isShowingFavoriteIcons())
        return new FavoriteOverlay (*this, rowNumber);

    return nullptr;
}

void PresetBrowserColumn::ColumnListModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (editMode)
    {
        auto* pb = getPresetBrowser();
        auto* column = pb != nullptr ? pb->getColumn (columnIndex) : nullptr;

        if (column != nullptr)
        {
            auto& lb = column->getListBox();
            const int rowWidth = lb.getVisibleRowWidth();

            // In edit mode a square at the right end of the row, as wide as the row is high, asks
            // for deletion. With a width of 140 and a height of 32, a press beyond x 108 counts.
            // The press position decides, not the release.
            if (juce::roundToInt (e.getMouseDownX()) > rowWidth - lb.getRowHeight())
            {
                pb->openDeleteConfirmation (columnIndex, getFileForIndex (row));
                return;
            }
        }
    }

    // A drag that scrolled the list is not a choice.
    if (listener != nullptr && !e.mouseWasDraggedSinceMouseDown())
        listener->selectionChanged (columnIndex, row, getFileForIndex (row), false);
}

void PresetBrowserColumn::ColumnListModel::returnKeyPressed (int row)
{
    if (listener != nullptr)
        listener->selectionChanged (columnIndex, row, getFileForIndex (row), false);
}

bool PresetBrowserColumn::ColumnListModel::isRowUnderMouse (int row) const
{
    auto* pb = getPresetBrowser();

    if (pb == nullptr || !pb->isShowing())
        return false;

    // A null source means screen coordinates, which is what the desktop reports.
    const auto pos = pb->getLocalPoint (nullptr, juce::Desktop::getMousePosition());
    const auto hit = pb->getIndexUnderMouse (pos);
    // The browser answers with the column in x and the row in y.
    return hit.x == columnIndex && hit.y == row;
}

// Favourite stars ----------------------------------------------------------------------------

PresetBrowserColumn::ColumnListModel::FavoriteOverlay::FavoriteOverlay (ColumnListModel& model, int rowIndex)
    : parent (model), index (rowIndex)
{
    star = std::make_unique<juce::ShapeButton> ("Favorite", juce::Colours::white, juce::Colours::white,
                                                juce::Colours::white);
    addAndMakeVisible (*star);
    star->addListener (this);
    star->setWantsKeyboardFocus (false);
    setWantsKeyboardFocus (false);
    // The overlay itself lets clicks through to the row, and the star alone catches them.
    setInterceptsMouseClicks (false, true);
    refreshShape();
}

PresetBrowserColumn::ColumnListModel::FavoriteOverlay::~FavoriteOverlay()
{
    star->removeListener (this);
    star = nullptr;
}

void PresetBrowserColumn::ColumnListModel::FavoriteOverlay::refreshShape()
{
    const bool on = PresetBrowserDatabase::isFavorite (parent.database, parent.getFileForIndex (index));

    if (parent.getPresetBrowser() == nullptr)
        return;

    auto& laf = parent.getPresetBrowserLookAndFeel();
    // The shape must not resize the button, since resized() sets the bounds. It keeps its
    // proportions inside them.
    star->setShape (laf.createPresetBrowserIcons (on ? "favorite_on" : "favorite_off"), false, true, true);
    // A favourite's star is drawn at about half opacity and another one at a fifth. Both rise to
    // four fifths under the mouse and to full while pressed.
    star->setColours (laf.textColour.withAlpha ((juce::uint8) (on ? 0x80 : 0x33)),
                      laf.textColour.withAlpha ((juce::uint8) 0xcc), laf.textColour);
    // A notification would count as a click and reach buttonClicked(), which would flip the
    // favourite again.
    star->setToggleState (on, juce::dontSendNotification);
}

void PresetBrowserColumn::ColumnListModel::FavoriteOverlay::resized()
{
    if (parent.getPresetBrowser() == nullptr)
        return;

    // The star is centred in the row with a margin of 4 inside a square of twice the font height.
    // A font height of 16 gives a square of 32 and a star of 24; in a row 32 high it sits at y 4.
    const int d = 2 * (int) parent.getPresetBrowserLookAndFeel().font.getHeight();
    refreshShape();

    auto* column = parent.getPresetBrowser()->getColumn (parent.getColumnIndex());
    const int offset = column != nullptr ? column->favoriteIconOffset : 0;
    const int size = juce::jmax (0, d - 8);
    star->setBounds (offset + 4, getHeight() / 2 - d / 2 + 4, size, size);
}

void PresetBrowserColumn::ColumnListModel::FavoriteOverlay::buttonClicked (juce::Button*)
{
    // A click does not change the toggle state by itself, so the state still tells what
    // refreshShape() last read from the database.
    const bool newState = !star->getToggleState();
    PresetBrowserDatabase::setFavorite (parent.database, parent.getFileForIndex (index), newState);
    refreshShape();

    // The update deletes this overlay: nothing of it may be touched afterwards.
    if (auto* pb = parent.getPresetBrowser())
        if (auto* column = pb->getColumn (parent.getColumnIndex()))
            column->getListBox().updateContent();
}

// The expansion column ---------------------------------------------------------------------------

PresetBrowserColumn::ExpansionColumnModel::ExpansionColumnModel (PresetBrowser& browser)
    : ColumnListModel (&browser, -1, &browser), ControlledObject (browser.getMainController())
{
    // Without a handler both folders stay empty, and getNumRows() then returns 0.
    if (auto* handler = getModuleHost()->getExpansionHandler())
        rootFolder = currentDirectory = handler->getExpansionFolder();
}

int PresetBrowserColumn::ExpansionColumnModel::getNumRows()
{
    // Rows come from the handler and not from a folder, so search text, tags and favourites have
    // no effect here.
    entries.clear();

    if (auto* handler = getModuleHost()->getExpansionHandler(); handler != nullptr && handler->isEnabled())
        for (int i = 0; i < handler->getNumExpansions(); ++i)
            if (auto* e = handler->getExpansion (i))
                entries.add (e->getRootFolder());

    return entries.size();
}

void PresetBrowserColumn::ExpansionColumnModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width,
                                                                  int height, bool rowIsSelected)
{
    auto* pb = getPresetBrowser();
    auto* handler = getModuleHost()->getExpansionHandler();

    if (pb == nullptr || handler == nullptr || !juce::isPositiveAndBelow (rowNumber, entries.size()))
        return;

    // Looks the expansion up by its folder, not by row number, because getNumRows() skips null
    // expansions and the two numberings can then differ.
    auto* e = handler->getExpansionFromRootFile (entries[rowNumber]);
    const auto text = e != nullptr ? e->getName() : juce::String();
    auto* column = pb->getColumn (-1);
    juce::Component& target =
        column != nullptr ? static_cast<juce::Component&> (column->getListBox()) : static_cast<juce::Component&> (*pb);

    // After a second click on the chosen row the list box still has it selected, but selectedIndex
    // is -1, so it is drawn as not selected.
    getPresetBrowserLookAndFeel().drawPresetBrowserListItem (
        g, target, -1, rowNumber, text, { 0, 1, width, height - 2 }, rowIsSelected && selectedIndex != -1, editMode,
        isRowUnderMouse (rowNumber));
}

void PresetBrowserColumn::ExpansionColumnModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (listener == nullptr || e.mouseWasDraggedSinceMouseDown())
        return;

    // With row 2 chosen, a click on row 2 gives -1 and reports the empty file, while a click on
    // row 1 gives 1 and reports that expansion's folder.
    selectedIndex = row == selectedIndex ? -1 : row;
    listener->selectionChanged (-1, selectedIndex, selectedIndex == -1 ? juce::File() : getFileForIndex (selectedIndex),
                                false);
}

} // namespace vezu
