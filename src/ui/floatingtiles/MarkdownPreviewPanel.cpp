/*
 * Hosts the documentation browser in a floating tile and links it to the editor panel in the same
 * tile tree. The stored properties are read first, then initPreview creates the browser once,
 * registers it for the main controller and loads a fixed text or the start page. Editing starts in
 * the browser, which makes sure of a documentation folder, unfolds the editor beside it and finds
 * or creates a page's source file for it. The repository folder is kept in the global settings,
 * which are reached through the parent tile. Dialog answers arrive later, so their callbacks hold
 * weak references and test them first.
 */
#include "ui/floatingtiles/MarkdownPreviewPanel.h"

#include "control/FontProvider.h"
#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "engine/settings/GlobalSettingManager.h"
#include "ui/floatingtiles/ComponentWithBackendConnection.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/MarkdownEditorPanel.h"
#include "ui/markdown/ProjectDocDatabaseHolder.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/modal/QuasiModalComponent.h"

namespace vezu
{

// Custom text doesn't come from the database, so such a browser ignores the request.
void VezuMarkdownPreview::rebuildDatabase()
{
    if (!showsCustomContent)
        getHolder().rebuildDatabase();
}

namespace
{
// The settings are found through the tile around the component. The result is null while the
// component sits in no tile, or when the controller's host is no GlobalSettingManager, so callers
// have to check it.
VezuSettings::Data* getMarkdownSettings (juce::Component& c)
{
    auto* tile = c.findParentComponentOfClass<FloatingTile>();
    auto* manager =
        tile != nullptr ? dynamic_cast<GlobalSettingManager*> (hostOf (tile->getMainController())) : nullptr;
    return manager != nullptr ? manager->getSettingsObject() : nullptr;
}

juce::File getRepositorySetting (juce::Component& c)
{
    if (auto* data = getMarkdownSettings (c))
    {
        const auto path = data->getSettingValue (VezuSettings::DocumentationIds::DocRepository).toString();

        // juce::File expects an absolute path, so an empty or relative setting counts as not set
        // and gives an empty file.
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return {};
}

void storeRepositorySetting (juce::Component& c, const juce::File& folder)
{
    auto* data = getMarkdownSettings (c);

    if (data == nullptr)
        return;

    // The setting is looked for in every group, and each group that holds it is written to its own
    // file. The trees are handles on shared data, so setting the property on the child changes the
    // settings themselves. The null undo manager keeps the change out of any undo history.
    for (auto group : data->getSettingsTree())
    {
        if (auto child = group.getChildWithName (VezuSettings::DocumentationIds::DocRepository); child.isValid())
        {
            child.setProperty (VezuSettings::Ids::value, folder.getFullPathName(), nullptr);
            data->writeGroupFile (group.getType(), group);
        }
    }
}

} // namespace

// The subfolder is what marks the root, so a folder above or below the root is turned down.
bool VezuMarkdownPreview::isRepositoryRoot (const juce::File& folder)
{
    return folder.getChildFile ("vezu-modules").isDirectory();
}

// Switching on takes effect at once when a folder is known, and otherwise only after the user has
// picked a valid one. Until then editingEnabled keeps its value, so this method may return before
// editing is on.
void VezuMarkdownPreview::enableEditing (bool shouldBeEnabled)
{
    // Brings the flag, the button and the layout back in step when the setup is declined or fails.
    const auto switchOff = [] (VezuMarkdownPreview& p)
    {
        p.editingEnabled = false;
        p.topbar.editButton.setToggleStateAndUpdateIcon (false);
        p.updateEditingLayout();
    };

    if (!shouldBeEnabled)
    {
        // Editing ends before the question is asked. The answer concerns only the cached
        // documentation and doesn't switch editing back on.
        editingEnabled = false;
        updateEditingLayout();

        AlertHelpers::showOkCancelWindowAsync (
            "Update local cached documentation",
            "Do you want to update the local cached documentation from your edited files", 0,
            [safe = juce::WeakReference<VezuMarkdownPreview> (this)] (bool ok)
            {
                auto* h =
                    ok && safe != nullptr ? dynamic_cast<ProjectDocDatabaseHolder*> (&safe->getHolder()) : nullptr;

                if (h == nullptr)
                    return;

                // The user picks the update in its dialog; without one the cache is rebuilt.
                auto dialog = h->createUpdateDialog (true);

                // The unique pointer gives up the dialog only once the cast has shown that it can
                // be displayed. A dialog of another kind is still owned here and is deleted when
                // the callback ends.
                if (auto* modal = dynamic_cast<QuasiModalComponent*> (dialog.get()))
                {
                    dialog.release();
                    modal->showInModalParent (safe.get());
                }
                else
                {
                    h->startUpdate (false, true);
                }
            });
        return;
    }

    if (isRepositoryRoot (getRepositorySetting (*this)) || getHolder().databaseDirectoryInitialised())
    {
        editingEnabled = true;
        updateEditingLayout();
        return;
    }

    AlertHelpers::showOkCancelWindowAsync (
        "Setup documentation repository for editing",
        "There is no documentation repository yet. Do you want to choose its folder now?", 0,
        [safe = juce::WeakReference<VezuMarkdownPreview> (this), switchOff] (bool ok)
        {
            if (safe == nullptr)
                return;

            if (!ok)
            {
                switchOff (*safe);
                return;
            }

            // Kept as a member because launchAsync returns at once, and the chooser has to live
            // until its callback has run.
            safe->chooser = std::make_unique<juce::FileChooser> ("Select the documentation repository's root folder");
            safe->chooser->launchAsync (
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                [safe, switchOff] (const juce::FileChooser& fc)
                {
                    // Tested a second time, because the browser may have been deleted while the
                    // folder dialog was open.
                    if (safe == nullptr)
                        return;

                    const auto folder = fc.getResult();

                    if (!isRepositoryRoot (folder))
                    {
                        AlertHelpers::showMessageWindow ("Invalid folder",
                                                         "The directory you specified isn't the repository root "
                                                         "folder.\nPlease pull the latest state and select the "
                                                         "root folder",
                                                         3);
                        switchOff (*safe);
                        return;
                    }

                    // Stored before editing is switched on, as findSourceFile looks in this folder
                    // first.
                    storeRepositorySetting (*safe, folder);
                    AlertHelpers::showMessageWindow ("Success", "You can start editing the documentation now.", 0);
                    safe->editingEnabled = true;
                    safe->updateEditingLayout();
                });
        });
}

// Reaches only the tiles that share a container with this one; editors elsewhere in the tree keep
// their state. Without a parent tile there is nothing to rename or fold, and the call returns.
void VezuMarkdownPreview::updateEditingLayout()
{
    auto* tile = findParentComponentOfClass<FloatingTile>();

    if (tile == nullptr)
        return;

    if (auto* panel = tile->getCurrentFloatingPanel())
        panel->setDynamicTitle (editingEnabled ? "Preview" : "VEZU Documentation");

    if (auto* container = tile->getParentContainer())
    {
        for (int i = 0; i < container->getNumComponents(); ++i)
        {
            auto* sibling = container->getComponent (i);

            if (sibling != tile && dynamic_cast<MarkdownEditorPanel*> (sibling->getCurrentFloatingPanel()) != nullptr)
                sibling->setFolded (!editingEnabled);
        }

        // Done once after the loop, so that the layout takes in all the tiles folded or unfolded
        // above.
        container->refreshLayout();
    }
}

// The first root that holds the file wins. The repository comes before the link's own root and the
// database folder, so a page that exists in both the repository and the database is edited in the
// repository. The const_cast is there because the settings lookup takes a non-const component,
// though it only searches its parents.
juce::File VezuMarkdownPreview::findSourceFile (const MarkdownLink& link) const
{
    const juce::File roots[] = { getRepositorySetting (const_cast<VezuMarkdownPreview&> (*this)), link.getRoot(),
                                 getHolder().getDatabaseRootDirectory() };

    for (const auto& root : roots)
    {
        if (!root.isDirectory())
            continue;

        const auto f = link.toFile (MarkdownLink::ContentFile, root);

        if (f.existsAsFile())
            return f;
    }

    return {};
}

// The root tile is looked up in two ways, the second only when the first finds none. The root may
// itself hold the editor; if not, the first editor collected below it is taken. The result is null
// without a root or an editor, so callers have to check it.
MarkdownEditorPanel* VezuMarkdownPreview::findEditorPanel()
{
    auto* root = ComponentWithBackendConnection::findRootFloatingTile (this);

    if (root == nullptr)
        if (auto* tile = findParentComponentOfClass<FloatingTile>())
            root = tile->getRootFloatingTile();

    if (root == nullptr)
        return nullptr;

    if (auto* e = dynamic_cast<MarkdownEditorPanel*> (root->getCurrentFloatingPanel()))
        return e;

    return FloatingTile::collectPanels<MarkdownEditorPanel> (root).getFirst();
}

void VezuMarkdownPreview::editCurrentPage (const MarkdownLink& l, bool showExactContent)
{
    auto* editor = findEditorPanel();

    // The text on show is loaded as a document without a file, so no source file is searched for
    // or created.
    if (showExactContent)
    {
        if (editor != nullptr)
        {
            editor->setPreview (this);
            editor->loadText (renderer.getCurrentText());
        }

        return;
    }

    // An invalid link stands for the page shown last.
    const auto link = l.getType() == MarkdownLink::invalid ? renderer.getLastLink() : l;
    auto file = findSourceFile (link);

    // Finds the editor anew instead of using the pointer from above, because this also runs from a
    // dialog's callback, when that editor may be gone.
    const auto open = [] (VezuMarkdownPreview& p, const juce::File& f)
    {
        if (auto* e = p.findEditorPanel())
        {
            e->setPreview (&p);
            e->loadFile (f);
        }
    };

    if (file.existsAsFile())
    {
        open (*this, file);
        return;
    }

    // A new page goes into the repository when there is one, else into the database folder. The
    // file has to lie below that root: a link that leads out of it, or the lack of any root, ends
    // in the message instead of a new file.
    const auto repository = getRepositorySetting (*this);
    const auto root = repository.isDirectory() ? repository : getHolder().getDatabaseRootDirectory();
    file = root.isDirectory() ? link.toFile (MarkdownLink::ContentFile, root) : juce::File();

    if (file == juce::File() || !file.isAChildOf (root))
    {
        AlertHelpers::showMessageWindow ("File not found",
                                         "Can't find the file for " + link.toString (MarkdownLink::Everything), 3);
        return;
    }

    AlertHelpers::showOkCancelWindowAsync (
        "No file found", "Do you want to create the file " + file.getFullPathName(), 0,
        [safe = juce::WeakReference<VezuMarkdownPreview> (this), file, open, link] (bool ok)
        {
            if (!ok || safe == nullptr)
                return;

            // The folder has to exist before the file can be written. The flags below ask for
            // UTF-8 without a byte order mark.
            file.getParentDirectory().createDirectory();
            file.replaceWithText (
                MarkdownEditorPanel::createNewFileText (link.toString (MarkdownLink::LastPathComponent)), false, false,
                "\n");
            open (*safe, file);
        });
}

MarkdownPreviewPanel::MarkdownPreviewPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    // A further setting has to be added here, in toDynamicObject and in fromDynamicObject, or it
    // is lost between saving and loading.
    addPanelProperties (ShowToc, { { "ShowToc", true },
                                   { "ShowSearch", true },
                                   { "ShowBack", true },
                                   { "BoldFontName", "" },
                                   { "FixTocWidth", -1 },
                                   { "StartURL", "/" },
                                   { "ServerUpdateURL", "" },
                                   { "CustomContent", "" } });

    // The values are ARGB, so the default background, with an alpha of 00, is fully transparent.
    // The item colours serve the headlines, the links and the background of the table of contents,
    // in this order.
    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0x00000000 },
                                               { ColourHolder::textColour, 0xffffffff },
                                               { ColourHolder::itemColour1, 0xff90ffb1 },
                                               { ColourHolder::itemColour2, 0xff708090 },
                                               { ColourHolder::itemColour3, 0xff222222 } });
}

MarkdownPreviewPanel::~MarkdownPreviewPanel()
{
    // Deletes the browser before any member of the panel is destroyed.
    preview = nullptr;
}

juce::var MarkdownPreviewPanel::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    storePropertyUnlessDefault (obj, ShowBack, showBack);
    storePropertyUnlessDefault (obj, ShowSearch, showSearch);
    storePropertyUnlessDefault (obj, ShowToc, showToc);
    storePropertyUnlessDefault (obj, BoldFontName, boldFontName);
    storePropertyUnlessDefault (obj, FixTocWidth, fixTocWidth);
    storePropertyUnlessDefault (obj, StartURL, startURL);
    storePropertyUnlessDefault (obj, ServerUpdateURL, serverUpdateURL);
    storePropertyUnlessDefault (obj, CustomContent, customContent);
    return obj;
}

void MarkdownPreviewPanel::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);

    serverUpdateURL = getPropertyWithDefault (object, ServerUpdateURL).toString();
    showSearch = (bool) getPropertyWithDefault (object, ShowSearch);
    showBack = (bool) getPropertyWithDefault (object, ShowBack);
    showToc = (bool) getPropertyWithDefault (object, ShowToc);
    startURL = getPropertyWithDefault (object, StartURL).toString();
    customContent = getPropertyWithDefault (object, CustomContent).toString();
    boldFontName = getPropertyWithDefault (object, BoldFontName).toString();

    style.font = getFont();
    style.fontSize = style.font.getHeight();

    if (boldFontName.isNotEmpty())
    {
        style.useSpecialBoldFont = true;

        // The bold font is asked for at the height of the normal one, so that the two match within
        // a line.
        if (auto* host = getModuleHost())
            style.boldFont = host->getFontProvider().getFontFromString (boldFontName, style.fontSize);
    }

    const auto& colours = getColourHolder();
    style.bgColour = colours.getColour (ColourHolder::bgColour);
    style.textColour = colours.getColour (ColourHolder::textColour);
    style.headlineColour = colours.getColour (ColourHolder::itemColour1);
    style.linkColour = colours.getColour (ColourHolder::itemColour2);

    fixTocWidth = (int) getPropertyWithDefault (object, FixTocWidth);
    // Comes last because it hands the style, the flags and the addresses read above to the new
    // browser.
    initPreview();
}

// The top bar is shown when either of its parts is wanted. With only showSearch on, the result is
// ShowEditButtons, ShowTopbar and ShowSearchField.
int MarkdownPreviewPanel::getViewOptions() const
{
    auto options = (int) MarkdownPreview::ShowEditButtons;

    if (showSearch || showBack)
        options |= MarkdownPreview::ShowTopbar;

    if (showSearch)
        options |= MarkdownPreview::ShowSearchField;

    if (showBack)
        options |= MarkdownPreview::ShowNavigation;

    if (showToc)
        options |= MarkdownPreview::ShowTocTree;

    return options;
}

void MarkdownPreviewPanel::initPreview()
{
    // The browser is created once, and later calls leave it as it is.
    if (preview != nullptr)
        return;

    auto* mc = getMainController();
    auto* holder = mc != nullptr ? projectDocHolderOf (*mc) : nullptr;

    // Without a holder there is nothing to browse. The panel then stays empty, which is why
    // visibilityChanged and resized test the browser for null.
    if (holder == nullptr)
        return;

    preview = std::make_unique<VezuMarkdownPreview> (*holder);
    // Set before any content is loaded, because the browser's rebuildDatabase depends on it.
    preview->showsCustomContent = customContent.isNotEmpty();
    addAndMakeVisible (*preview);

    preview->viewOptions = getViewOptions();
    preview->toc.fixedWidth = fixTocWidth;
    preview->toc.setBackgroundColour (getColourHolder().getColour (ColourHolder::itemColour3));

    preview->renderer.setCreateFooter (holder->getDatabase().createFooter);
    preview->internalComponent.styleData = style;
    preview->renderer.setStyleData (style);

    setCurrentMarkdownPreviewOf (*mc, preview.get());

    if (customContent.isNotEmpty())
        preview->setNewText (customContent, true);
    else
    {
        holder->rebuildDatabase();
        preview->renderer.gotoLink (MarkdownLink (holder->getDatabaseRootDirectory(), startURL));
    }

    // Both calls return early while there is no browser, so earlier ones had no effect and are
    // made up for here.
    visibilityChanged();
    resized();
}

void MarkdownPreviewPanel::visibilityChanged()
{
    if (!isVisible() || preview == nullptr || serverUpdateURL.isEmpty())
        return;

    // Only a ProjectDocDatabaseHolder takes a server address; any other holder is passed over.
    if (auto* projectHolder = dynamic_cast<ProjectDocDatabaseHolder*> (&preview->getHolder()))
        projectHolder->addDocumentationSource (serverUpdateURL);
}

void MarkdownPreviewPanel::paint (juce::Graphics& g)
{
    g.fillAll (getColourHolder().getColour (ColourHolder::bgColour));
}

void MarkdownPreviewPanel::resized()
{
    if (preview == nullptr)
        return;

    auto* tile = getParentShell();

    // A folded tile gives the browser empty bounds. A title bar keeps the top 18 pixels, so in a
    // panel 300 high the browser starts at 18 and is 282 high.
    if (tile != nullptr && tile->isFolded())
        preview->setBounds ({});
    else if (showTitleBar())
        preview->setBounds (getLocalBounds().withTrimmedTop (18));
    else
        preview->setBounds (getLocalBounds());
}

} // namespace vezu
