/*
 * Joins a list box, its row model and three edit buttons into one pane. Search text, tags and the
 * folder are written into the model, and updateContent() then makes the list box ask for the row
 * count, which is the moment the model reads the disk again. Chosen rows go from the model to its
 * listener, while the buttons ask the browser to open a dialog and change no file themselves.
 * setNewRootDirectory() sets the folder in both the column and the model, so a new folder should
 * come in through it.
 */
#include "ui/presetbrowser/PresetBrowserColumn.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "ui/presetbrowser/PresetBrowser.h"

namespace vezu
{

PresetBrowserColumn::PresetBrowserColumn (MainController* mc, juce::Component* browserComponent, int columnIndex,
                                          const juce::File& rootFolder, ColumnListModel::Listener* listener)
    : PresetBrowserChildComponentBase (browserComponent), index (columnIndex), mainController (mc)
{
    setTouchEnabled (true);

    addButton = std::make_unique<juce::TextButton> ("Add");
    renameButton = std::make_unique<juce::TextButton> ("Rename");
    deleteButton = std::make_unique<juce::TextButton> ("Delete");

    for (auto* b : { addButton.get(), renameButton.get(), deleteButton.get() })
    {
        addAndMakeVisible (b);
        b->addListener (this);
    }

    listModel = std::make_unique<ColumnListModel> (browserComponent, columnIndex, listener);

    if (auto* pb = dynamic_cast<PresetBrowser*> (listener))
        listModel->database = pb->getPresetDatabase();

    listModel->rootFolder = rootFolder;

    // Every four seconds the rows are listed again, so files changed outside the browser turn up.
    startTimer (4000);

    if (columnIndex == 2)
        listModel->listDirectories = false;

    listbox = std::make_unique<juce::ListBox>();
    addAndMakeVisible (*listbox);
    listbox->setModel (listModel.get());
    listbox->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listbox->setWantsKeyboardFocus (true);

    // With selection on release, a finger that drags to scroll does not select the row it first
    // touched.
    if (TouchAndHoldComponent::isTouchDevice())
        listbox->setRowSelectedOnMouseDown (false);

    listbox->getViewport()->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // Presses land on the list box's child components, so the column listens to them as well to
    // notice a long press on a row.
    listbox->addMouseListener (this, true);

    // Setting the size calls resized(), which uses the buttons and the list box, so all of them
    // have to exist by now.
    setSize (150, 300);
    setWantsKeyboardFocus (true);
}

PresetBrowserColumn::~PresetBrowserColumn()
{
    stopTimer();
    abortTouch();
    // The list box and its row components refer to the model, so they are detached and destroyed
    // before it.
    listbox->setModel (nullptr);
    listbox = nullptr;
    listModel = nullptr;
}

void PresetBrowserColumn::setNewRootDirectory (const juce::File& folder)
{
    currentRoot = folder;
    listModel->currentDirectory = folder;
    // The selection is a row number, which would mean another file in the new folder. Clearing it
    // first also makes the last call hide Rename and Delete.
    listbox->deselectAllRows();
    listbox->updateContent();
    listbox->repaint();
    updateButtonVisibility (false);
}

void PresetBrowserColumn::setSelectedFile (const juce::File& f, juce::NotificationType n)
{
    // These are the rows of the latest listing. A file created since then is not found until
    // updateContent() has run.
    const auto& entries = listModel->getEntries();
    int row = -1;

    for (int i = 0; i < entries.size(); ++i)
    {
        if (entries.getReference (i).getFullPathName().equalsIgnoreCase (f.getFullPathName()))
        {
            row = i;
            break;
        }
    }

    selectedFile = f;

    // The expansion model draws no row as selected while its own index is -1, so that index must
    // follow the list box.
    if (auto* expansions = dynamic_cast<ExpansionColumnModel*> (listModel.get()))
        expansions->selectedIndex = row;

    if (row == -1)
        listbox->deselectAllRows();
    else
        listbox->selectRow (row, false, true);

    listbox->repaint();

    // For a file that is not listed, row is -1 and the listener receives the empty file.
    if (n == juce::sendNotification && listModel->listener != nullptr)
        listModel->listener->selectionChanged (index, row, listModel->getFileForIndex (row), false);
}

void PresetBrowserColumn::addEntry (const juce::String& name)
{
    if (!currentRoot.isDirectory())
        return;

    if (index != 2)
    {
        currentRoot.getChildFile (name).createDirectory();
        setNewRootDirectory (currentRoot);
    }
    else if (name.isNotEmpty())
    {
        auto& handler = hostOf (mainController)->getUserPresetHandler();
        const auto target = currentRoot.getChildFile (name + ".preset");
        auto* pb = getPresetBrowser();

        if (target.existsAsFile())
        {
            // The current state goes into a temporary file beside the existing preset, which stays
            // as it is until the browser has dealt with the confirmation. If saving fails, no
            // question is asked.
            const auto temp = target.getSiblingFile ("tempFileBeforeMove.preset");

            if (handler.saveUserPresetToFile (temp, true).wasOk() && pb != nullptr)
                pb->confirmReplacement (temp, target);
        }
        else
        {
            handler.saveUserPresetToFile (target, true);
            // Lists the folder again before the browser shows the loaded preset, because
            // setSelectedFile() finds only rows that are already listed.
            setNewRootDirectory (currentRoot);

            if (pb != nullptr)
            {
                pb->rebuildAllPresets();
                pb->showLoadedPreset();
            }
        }
    }

    updateButtonVisibility (false);
}

// An index outside the list gives the empty file. With visible sub-folders "b", "A" and "c", index
// 0 is "A", index 2 is "c" and index 3 is empty.
juce::File PresetBrowserColumn::getChildDirectory (const juce::File& folder, int childIndex)
{
    if (!folder.isDirectory())
        return {};

    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    folders.removeIf ([] (const juce::File& f) { return f.isHidden(); });

    struct ByPathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    };

    ByPathIgnoringCase sorter;
    folders.sort (sorter, false);
    return folders[childIndex];
}

void PresetBrowserColumn::updateButtonVisibility (bool forceHide)
{
    // The first flag switches the whole strip. A result list or a column without an existing
    // folder shows no buttons, whatever the other flags say.
    const bool mayShow = showButtons[0] && !isResultBar && currentRoot.isDirectory() && !forceHide;
    const bool anySelected = listbox->getNumSelectedRows() > 0;

    addButton->setVisible (mayShow && showButtons[1]);
    renameButton->setVisible (mayShow && anySelected && showButtons[2]);
    deleteButton->setVisible (mayShow && anySelected && showButtons[3]);
}

void PresetBrowserColumn::setRowPadding (double padding)
{
    rowPadding = padding;
    resized();
}

void PresetBrowserColumn::setListAreaOffset (const juce::Array<juce::var>& offset)
{
    listAreaOffset = offset;
    resized();
}

void PresetBrowserColumn::setShowButton (int buttonIndex, bool shouldShow)
{
    if (juce::isPositiveAndBelow (buttonIndex, 4))
        showButtons[buttonIndex] = shouldShow;

    // The layout runs again because hiding the strip gives its height to the list. It also
    // refreshes the visibility of the buttons.
    resized();
}

// Takes ownership of newModel, which must not be null and must come from new. The list box is
// switched over first, so it no longer points to the old model when reset() deletes that one.
// Search text, tags, database and other settings are not carried over. Passing the model already
// in use changes just its root folder.
void PresetBrowserColumn::setModel (ColumnListModel* newModel, const juce::File& root)
{
    if (listbox->getModel() != newModel)
    {
        listbox->setModel (newModel);
        listbox->repaint();
        listbox->updateContent();
    }

    newModel->rootFolder = root;

    if (newModel != listModel.get())
        listModel.reset (newModel);
}

void PresetBrowserColumn::clearRowHighlightAndRepaint()
{
    // Leaves edit mode only; the list box keeps its selected row.
    listModel->editMode = false;
    listbox->repaint();
}

juce::String PresetBrowserColumn::getEmptyText() const
{
    if (listModel->isExpansionModel())
        return {};

    // A search or tag filter lists from the root folder and needs no chosen folder, so the request
    // to select something is left out then.
    if (currentRoot == juce::File() && listModel->searchText.isEmpty() && listModel->getTagFilter().isEmpty())
    {
        static const char* words[] = { "Expansion", "Nothing", "Bank", "Column" };
        // The limit keeps the index within the four words. Column 1 without a folder gives -1 < 1
        // < 2, so word 2: "Select a Bank".
        return juce::String ("Select a ") + words[juce::jlimit (-1, 2, index) + 1];
    }

    if (listModel->empty)
    {
        if (isResultBar)
            return "No results";

        return juce::String ("Add a ") + (index == 0 ? "Bank" : index == 1 ? "Category" : "Preset");
    }

    return {};
}

void PresetBrowserColumn::update()
{
    auto& laf = getPresetBrowserLookAndFeel();
    // Two text lines plus the padding, at least one pixel. A font height of 16.5 is cut to 16, so
    // a padding of 4 gives rows of 36 pixels.
    const int h = juce::jmax (1, (int) (2 * (int) laf.font.getHeight() + rowPadding));
    listbox->setRowHeight (h);
    listbox->updateContent();

    if (auto* vp = listbox->getViewport())
    {
        vp->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
        vp->setColour (juce::ScrollBar::thumbColourId, laf.highlightColour.withAlpha ((juce::uint8) 0x1a));
    }
}

void PresetBrowserColumn::paint (juce::Graphics& g)
{
    if (getPresetBrowser() == nullptr)
        return;

    // The background covers the button strip too when the buttons belong inside the border,
    // otherwise just the list area.
    const auto area = buttonsInsideBorder ? getLocalBounds() : listArea;
    getPresetBrowserLookAndFeel().drawPresetBrowserColumnBackground (g, *listbox, index, area, getEmptyText());
}

void PresetBrowserColumn::resized()
{
    // At 150 x 300 with default settings the area starts as 148 x 298 at (1, 1). The strip takes
    // 28 and the button offset 10, leaving 260, and the gap at the end takes 10 more, leaving 250.
    // The list box becomes 142 x 244 at (4, 4), and the buttons are 48 x 24 each from y 263.
    listArea = getLocalBounds().reduced (1);
    updateButtonVisibility (false);

    if (showButtons[0])
    {
        const int bh = juce::jmin (28, listArea.getHeight());
        const int oldHeight = listArea.getHeight();
        listArea.setHeight (oldHeight - bh);

        juce::Rectangle<int> strip (listArea.getX() + 2, listArea.getY() + oldHeight - bh - editButtonOffset + 2,
                                    juce::jmax (0, listArea.getWidth() - 4), juce::jmax (0, bh - 4));
        const int third = strip.getWidth() / 3;
        int x = strip.getX();
        int remaining = strip.getWidth();

        for (auto* b : { addButton.get(), renameButton.get(), deleteButton.get() })
        {
            const int w = juce::jmin (remaining, third);
            b->setBounds (x, strip.getY(), w, strip.getHeight());
            x += w;
            remaining -= w;
        }

        listArea.setHeight (listArea.getHeight() - editButtonOffset);

        // The offsets are added to x, y, width and height in that order, and missing entries count
        // as 0. {0, 5, 0, -5} lowers the top edge by 5 and keeps the bottom where it was. They
        // apply only while the strip is shown.
        auto offset = [this] (int i) { return i < listAreaOffset.size() ? (double) listAreaOffset[i] : 0.0; };
        listArea = { (int) (listArea.getX() + offset (0)), (int) (listArea.getY() + offset (1)),
                     (int) (listArea.getWidth() + offset (2)), (int) (listArea.getHeight() + offset (3)) };

        listArea.setHeight (listArea.getHeight() - juce::jmin (10, listArea.getHeight()));
    }

    auto lb = listArea.reduced (3);
    listbox->setBounds (lb.getX(), lb.getY(), juce::jmax (0, lb.getWidth()), juce::jmax (0, lb.getHeight()));
}

void PresetBrowserColumn::mouseDown (const juce::MouseEvent& e)
{
    // The event may come from a row inside the list box, so its position is converted to this
    // column's coordinates.
    startTouch (e.getEventRelativeTo (this).getPosition());
}

void PresetBrowserColumn::mouseUp (const juce::MouseEvent&)
{
    abortTouch();
}

void PresetBrowserColumn::touchAndHold (juce::Point<int>)
{
    // Edit mode lets a press at the right end of a row ask for deletion. It is toggled only where
    // the button strip is off, and not while the list is being dragged.
    if (listbox->getViewport()->isCurrentlyScrollingOnDrag() || showButtons[0])
        return;

    listModel->editMode = !listModel->editMode;
    listbox->repaint();
}

void PresetBrowserColumn::buttonClicked (juce::Button* b)
{
    auto* pb = getPresetBrowser();

    if (pb == nullptr)
        return;

    if (b == addButton.get())
    {
        // Add concerns no existing row, so it passes no file and row -1 and works without a
        // selection, unlike the two actions below.
        pb->openModalAction (PresetBrowser::ModalWindow::Add, index == 2 ? "New Preset" : "New Directory", {}, index,
                             -1);
        return;
    }

    const int row = listbox->getSelectedRow (0);

    if (row < 0)
        return;

    const auto f = listModel->getFileForIndex (row);

    if (b == renameButton.get())
        pb->openModalAction (PresetBrowser::ModalWindow::Rename, f.getFileNameWithoutExtension(), f, index, row);
    else if (b == deleteButton.get())
        pb->openDeleteConfirmation (index, f);
}

void PresetBrowserColumn::labelTextChanged (juce::Label* l)
{
    // Clearing the text brings the plain folder back, unless tags are still set, because the model
    // chooses its kind of listing anew at each update.
    listModel->searchText = l->getText();
    listbox->deselectAllRows();
    listbox->updateContent();
    listbox->repaint();
}

void PresetBrowserColumn::tagSelectionChanged (const juce::StringArray& tags)
{
    listModel->setTagFilter (tags);
    listbox->deselectAllRows();
    listbox->updateContent();
    listbox->repaint();
}

void PresetBrowserColumn::timerCallback()
{
    // Each update reads the disk, so a hidden column skips it.
    if (isShowing())
    {
        listbox->updateContent();
        listbox->repaint();
    }
}

} // namespace vezu
