// Renaming, deleting, replacing and saving presets and folders, and the "More" menu. A rename or
// deletion that fails is not reported: the lists are read from disk again and show it. A
// replacement that fails is reported: the temporary file with the user's new content is deleted
// either way, so a silent failure would look like a saved preset while the save is lost.

#include "control/ModuleHost.h"
#include "runtime/threading/DesktopOpener.h"
#include "ui/presetbrowser/PresetBrowser.h"
#include "engine/userpresets/UserPresetHelpers.h"
#include "ui/presetbrowser/PresetCollectionHelpers.h"

#include <cstdio>

namespace vezu
{

namespace
{
const char* const temporaryFileName = "tempFileBeforeMove.preset";

// Puts the source in the target's place in one rename, so a failure leaves the target as it
// was (a plain file move deletes the target first, and copies over it on another drive).
bool moveReplacing (const juce::File& source, const juce::File& target)
{
    if (!source.existsAsFile())
        return false;

    if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    juce::TemporaryFile copy (target);

    if (!source.copyFileTo (copy.getFile()) || !copy.overwriteTargetFileWithTemporary())
        return false;

    source.deleteFile();
    return true;
}
} // namespace

void PresetBrowser::reportError (const juce::String& message)
{
    if (onError)
        onError (message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Preset Browser", message);
}

void PresetBrowser::deleteEntry (int columnIndex, const juce::File& f)
{
    if (columnIndex == 0 && numColumns >= 2)
    {
        f.deleteRecursively();
        bankColumn->setNewRootDirectory (rootFile);
        categoryColumn->setNewRootDirectory ({});
        presetColumn->setNewRootDirectory ({});
    }
    else if (columnIndex == 1 && numColumns == 3)
    {
        f.deleteRecursively();
        categoryColumn->setNewRootDirectory (currentBankFile);
        presetColumn->setNewRootDirectory ({});
    }
    else if (columnIndex == 2 || (columnIndex == 0 && numColumns == 1) || (columnIndex == 1 && numColumns == 2))
    {
        f.deleteFile();
        presetColumn->setNewRootDirectory (presetFolderForColumns());
    }

    rebuildAllPresets();
}

void PresetBrowser::renameEntry (int columnIndex, int rowIndex, const juce::String& newName)
{
    auto renameFolder = [this, &newName] (const juce::File& folder)
    {
        if (newName.isEmpty())
        {
            rebuildAllPresets();
            return juce::File();
        }

        const auto target = folder.getSiblingFile (newName);

        if (target.isDirectory())
            return juce::File();

        if (!folder.moveFileTo (target))
        {
            rebuildAllPresets();
            return juce::File();
        }

        return target;
    };

    if (columnIndex == 0 && numColumns >= 2)
    {
        if (renameFolder (currentBankFile) != juce::File())
        {
            bankColumn->getListBox().updateContent();
            categoryColumn->setNewRootDirectory ({});
            presetColumn->setNewRootDirectory ({});
            rebuildAllPresets();
        }

        return;
    }

    if (columnIndex == 1 && numColumns == 3)
    {
        currentCategoryFile = PresetBrowserColumn::getChildDirectory (currentBankFile, rowIndex);

        if (const auto target = renameFolder (currentCategoryFile); target != juce::File())
        {
            categoryColumn->setNewRootDirectory (currentBankFile);
            presetColumn->setNewRootDirectory (target);
            rebuildAllPresets();
        }

        return;
    }

    if (columnIndex == 1 && numColumns == 1)
        return;

    // The file of the edited row changes its name, not necessarily the loaded one: renaming the
    // loaded preset when the user edited another row would rename a file the user did not touch.
    auto& handler = getModuleHost()->getUserPresetHandler();
    const auto loaded = handler.getCurrentlyLoadedFile();
    auto* column = getColumn (columnIndex);
    const auto file = column != nullptr && rowIndex >= 0 ? column->getModel().getFileForIndex (rowIndex) : loaded;

    if (file.getFullPathName().isEmpty() || file.isDirectory() || !file.existsAsFile() || newName.isEmpty())
        return;

    const auto target = file.getSiblingFile (newName + ".preset");

    if (target.existsAsFile())
    {
        confirmReplacement (file, target);
        return;
    }

    // The loaded file follows only a rename that happened.
    if (file.moveFileTo (target) && file == loaded)
        handler.setCurrentlyLoadedFile (target);

    presetColumn->setNewRootDirectory (presetFolderForColumns());
    rebuildAllPresets();
    showLoadedPreset();
}

juce::Result PresetBrowser::replaceFile (const juce::File& newContent, const juce::File& fileToReplace)
{
    const auto notes = UserPresetHelpers::readNotes (fileToReplace);
    const auto tags = UserPresetHelpers::readTags (fileToReplace);
    auto result = juce::Result::ok();

    // The rename replaces the target in one step: a failed move leaves it as it was.
    if (moveReplacing (newContent, fileToReplace))
    {
        if (notes.isNotEmpty())
            UserPresetHelpers::writeNotes (fileToReplace, notes);

        if (!tags.isEmpty())
            UserPresetHelpers::writeTags (fileToReplace, tags);

        // A save through the temporary file made that file the current one; once it is moved
        // the current file would name nothing, and "Save Preset" would then do nothing.
        auto& handler = getModuleHost()->getUserPresetHandler();

        if (handler.getCurrentlyLoadedFile() == newContent)
            handler.setCurrentlyLoadedFile (fileToReplace);
    }
    else
    {
        result = juce::Result::fail ("Cannot replace " + fileToReplace.getFullPathName());
        reportError (result.getErrorMessage());
    }

    if (newContent.getFileName() == temporaryFileName)
        newContent.deleteFile();

    presetColumn->getListBox().updateContent();
    rebuildAllPresets();
    return result;
}

void PresetBrowser::savePreset()
{
    auto& handler = getModuleHost()->getUserPresetHandler();
    const auto loaded = handler.getCurrentlyLoadedFile();

    if (!loaded.existsAsFile())
        return;

    const auto temp = loaded.getSiblingFile (temporaryFileName);

    if (auto r = handler.saveUserPresetToFile (temp, false); r.failed())
    {
        reportError (r.getErrorMessage());
        return;
    }

    confirmReplacement (temp, loaded);
}

namespace
{
enum MoreMenuItems
{
    ShowPresetFolder = 1,
    ImportFromClipboard = 2,
    ImportFromCollection = 3,
    ExportToClipboard = 4,
    ExportAsCollection = 5
};
} // namespace

juce::PopupMenu PresetBrowser::createMoreMenu() const
{
    const auto scope = currentCategoryFile.isDirectory() ? "presets in " + currentCategoryFile.getFileName()
                                                         : juce::String ("all presets");
    juce::PopupMenu m;
    m.addItem (ShowPresetFolder, "Show Preset Folder");
    m.addSeparator();
    m.addItem (ImportFromClipboard, "Import " + scope + " from Clipboard");
    m.addItem (ExportToClipboard, "Export " + scope + " to Clipboard");
    m.addSeparator();
    m.addItem (ImportFromCollection, "Import " + scope + " from Collection");
    m.addItem (ExportAsCollection, "Export " + scope + " as Collection");
    return m;
}

void PresetBrowser::performMoreMenuItem (int itemId)
{
    namespace pc = PresetCollectionHelpers;
    const auto selected = currentCategoryFile.isDirectory() ? currentCategoryFile : juce::File();

    switch (itemId)
    {
    case ShowPresetFolder:
        if (const auto r = DesktopOpener::revealFile (rootFile); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());

        break;
    case ImportFromClipboard:
        pc::importFromClipboard (rootFile, selected);
        break;
    case ExportToClipboard:
        pc::exportToClipboard (rootFile, selected);
        break;
    case ImportFromCollection:
        pc::importFromFile (rootFile, selected);
        break;
    case ExportAsCollection:
        pc::exportToFile (rootFile, selected);
        break;
    default:
        break;
    }
}

void PresetBrowser::showMoreMenu()
{
    auto m = createMoreMenu();
    m.setLookAndFeel (dynamic_cast<juce::LookAndFeel*> (&getPresetBrowserLookAndFeel()));

    juce::Component::SafePointer<PresetBrowser> safe (this);
    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (manageButton.get()).withParentComponent (this),
                     [safe] (int result)
                     {
                         if (safe != nullptr)
                             safe->performMoreMenuItem (result);
                     });
}

} // namespace vezu
