/*
 * Shows a bar with three buttons and an expansion selector, plus the two popups that the bar
 * opens. The bar and the popups listen to the expansion handler. A choice in the selector goes to
 * the handler by name, and the handler's answer is written back to the selector silently, so the
 * two don't trigger each other in a loop. A popup must be initialised before it is shown, because
 * that step writes its markdown and gives it its size. Both popups share one layout: a strip of
 * controls of height top, with the rendered text below it.
 */
#include "ui/floatingtiles/ExpansionEditBar.h"

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/expansions/Expansion.h"
#include "pools/pools/PoolCollection.h"
#include "pools/pools/PoolDataProvider.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

namespace vezu
{

// Popup base ----------------------------------------------------------------------------------

ExpansionPopupBase::ExpansionPopupBase (MainController* mc) : ControlledObject (mc)
{
    setName ("Edit expansion");

    if (auto* h = mc != nullptr ? hostOf (mc)->getExpansionHandler() : nullptr)
        h->addListener (this);
}

// The handler is looked up again because the popup keeps no pointer to it. A popup left registered
// would be called after its deletion.
ExpansionPopupBase::~ExpansionPopupBase()
{
    if (auto* host = getModuleHost())
        if (auto* h = host->getExpansionHandler())
            h->removeListener (this);
}

// Sizes the popup to fit its text, with a margin of 10 on each side. With width 350, topHeight 100
// and a text height of 212.4, the text is measured at 330 wide and the popup becomes 350 x 333
// (100 + 213 + 20). The strip height is stored first because setSize calls resized, which already
// needs it.
void ExpansionPopupBase::setMarkdownText (const juce::String& text, int width, int topHeight)
{
    top = topHeight;
    markdownText = text;
    renderer.setDatabaseHolder (dynamic_cast<MarkdownDatabaseHolder*> (getModuleHost()));
    renderer.setNewText (text);
    renderer.setTargetComponent (this);

    const auto textHeight = renderer.getHeightForWidth ((float) (width - 20));
    setSize (width, top + (int) std::ceil (textHeight) + 20);
}

// The part below the strip, inside the margins. A popup of 350 x 333 with a strip of 100 gives x
// 10, y 110, width 330 and height 213. A popup smaller than strip and margins gives an empty area
// instead of negative sizes.
juce::Rectangle<int> ExpansionPopupBase::getTextArea() const
{
    const auto t = juce::jmin (getHeight(), top);
    return { 10, t + 10, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - t - 20, 0) };
}

void ExpansionPopupBase::paint (juce::Graphics& g)
{
    renderer.draw (g, getTextArea().toFloat());
}

// Hands the renderer the same area that paint draws into, so components created for the text line
// up with it.
void ExpansionPopupBase::resized()
{
    const auto area = getTextArea();
    renderer.setComponentOffset (area.getX(), area.getY());
    renderer.setComponentWidth (area.getWidth());
    renderer.updateCreatedComponents();
}

void ExpansionPopupBase::expansionPackLoaded (Expansion*)
{
    // Never inside the notification: closing deletes this popup.
    juce::Component::SafePointer<ExpansionPopupBase> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            // The popup may already be gone when the message arrives, and it may not sit inside a
            // FloatingTilePopup; in both cases nothing happens.
            if (safe != nullptr)
                if (auto* popup = safe->findParentComponentOfClass<FloatingTilePopup>())
                    popup->deleteAndClose();
        });
}

// Edit popup ----------------------------------------------------------------------------------

ExpansionEditPopup::ExpansionEditPopup (MainController* mc) : ExpansionPopupBase (mc)
{
    // Added hidden, and made visible by initialise once there are rows to show.
    addChildComponent (panel);
}

ExpansionEditPopup::~ExpansionEditPopup()
{
    // The rows draw with plaf, so they are deleted here, before the popup's members are destroyed.
    panel.clear();
}

namespace
{
// One line of the content table: the kind of file, and whether its numbers come from the
// expansion's pool or from counting files in its folder.
struct ContentRow
{
    int kind;
    bool fromPool;
};

const ContentRow contentRows[] = {
    { FileHandlerBase::AdditionalSourceCode, false },
    { FileHandlerBase::AudioFiles, false },
    { FileHandlerBase::SampleMaps, true },
    { FileHandlerBase::Images, false },
    { FileHandlerBase::MidiFiles, true },
};
} // namespace

juce::String ExpansionEditPopup::createContentTable (const Expansion& e)
{
    juce::String s;
    s << "### Expansion Content\n";
    s << "| Type | Items | Size |\n";
    s << "| ===== | == | == |\n";

    for (const auto& row : contentRows)
    {
        int count = 0;
        juce::int64 bytes = 0;

        if (row.fromPool)
        {
            if (auto* pool = e.getPoolCollection() != nullptr ? e.getPoolCollection()->getPoolBase (row.kind) : nullptr)
            {
                const auto* provider = pool->getDataProvider();
                const int stored = provider != nullptr ? provider->getListOfAllEmbeddedReferences().size() : 0;
                // The stored references and the loaded files can differ, so the larger number
                // wins: 12 stored and 3 loaded show 12, none stored and 3 loaded show 3. The size
                // covers stored data alone and is 0 without a provider.
                count = juce::jmax (stored, pool->getNumLoadedFiles());
                bytes = provider != nullptr ? provider->getStoredSize() : 0;
            }
        }
        else
        {
            const auto folder = e.getSubDirectory (row.kind);
            const auto pattern = row.kind == FileHandlerBase::AdditionalSourceCode
                                     ? "*.*"
                                     : FileHandlerBase::getWildcardForFiles (row.kind);

            // The search includes subfolders. A folder that doesn't exist keeps its row in the
            // table, with 0 items and 0.0 MB.
            if (folder.isDirectory())
                for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, pattern))
                {
                    ++count;
                    bytes += juce::jmax<juce::int64> (f.getSize(), 0);
                }
        }

        // Bytes become megabytes of 1024 x 1024 with one decimal, so 1572864 bytes read as 1.5 MB.
        // Slashes are stripped from the folder name to leave a plain label.
        s << "| **" << FileHandlerBase::getSubDirectoryName (row.kind).removeCharacters ("/") << "** | " << count
          << " | `" << juce::String ((double) bytes / 1024.0 / 1024.0, 1) << " MB` |\n";
    }

    return s;
}

void ExpansionEditPopup::initialise()
{
    auto* host = getModuleHost();
    auto* e = host != nullptr ? host->getExpansionHandler()->getCurrentExpansion() : nullptr;

    // Without a current expansion the popup gets no rows, no text and no size.
    if (e == nullptr)
        return;

    setName ("Edit " + e->getProperty ("Name").toString());
    expansionType = e->getExpansionType();

    auto data = e->getPropertyTree();
    juce::Array<juce::PropertyComponent*> rows;
    int height = 0;

    for (int i = 0; i < data.getNumProperties(); ++i)
    {
        const auto id = data.getPropertyName (i);
        // The row edits the expansion's property tree directly through a Value, and passing the
        // undo manager makes those edits undoable. Input is a single line of at most 100
        // characters.
        auto* row = new juce::TextPropertyComponent (data.getPropertyAsValue (id, host->getControlUndoManager(), false),
                                                     id.toString(), 100, false);
        row->setLookAndFeel (&plaf);
        height += row->getPreferredHeight();
        rows.add (row);
    }

    // The property panel takes ownership of the rows, which is why they are created with a plain
    // new.
    panel.addProperties (rows);
    panel.setVisible (true);
    // Comes last because the summed row height becomes the strip height: four rows of 25 would
    // give 100, and the table would start at 110. The resize inside then lays out the panel.
    setMarkdownText (createContentTable (*e), 350, height);
}

void ExpansionEditPopup::resized()
{
    ExpansionPopupBase::resized();
    panel.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), top));
}

void ExpansionEditPopup::paint (juce::Graphics& g)
{
    ExpansionPopupBase::paint (g);

    if (expansionType != Expansion::FileBased)
        return;

    const auto t = juce::jmin (getHeight(), top);
    // The cast selects the overload that takes alpha as 0 to 255; 0xcc is 204, or 80 percent.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));

    auto icon = factory.createPath ("filebased");

    // Centres a 30 x 30 icon in the strip: a width of 350 and a strip of 100 put it at 160, 35.
    if (PathFactory::scalePathToArea (icon,
                                      { (float) (getWidth() - 30) / 2.0f, (float) (t - 30) / 2.0f, 30.0f, 30.0f }))
        g.fillPath (icon);

    g.setFont (juce::Font (14.0f));
    g.drawText ("File based", juce::Rectangle<int> (0, 0, getWidth(), t), juce::Justification::centredBottom, true);
}

// Handler popup -------------------------------------------------------------------------------

ExpansionHandlerPopup::ExpansionHandlerPopup (MainController* mc) : ExpansionPopupBase (mc)
{
    refreshButton.setLookAndFeel (&blaf);
    addAndMakeVisible (refreshButton);

    // Rescans the expansions folder; the change closes this popup.
    refreshButton.onClick = [this]
    {
        // Closing through expansionPackLoaded is posted as a message, so the popup and its button
        // still exist when this handler returns.
        if (auto* m = getMainController())
            hostOf (m)->getExpansionHandler()->createAvailableExpansions();
    };
}

ExpansionHandlerPopup::~ExpansionHandlerPopup()
{
    // JUCE needs a look-and-feel to outlive its use by a component, so the button lets go of blaf
    // before the members are destroyed.
    refreshButton.setLookAndFeel (nullptr);
}

juce::String ExpansionHandlerPopup::createReport (const ExpansionHandler& handler)
{
    const auto* current = handler.getCurrentExpansion();
    juce::String s;

    s << "### Global Expansion Properties\n";
    s << "There are " << handler.getNumExpansions() << " expansions that have been initialised successfully.  \n";

    if (current != nullptr)
        s << "The current expansion is: " << current->getProperty ("Name").toString() << "\n";
    else
        s << "The current expansion has not been set\n";

    s << "#### Allowed expansion types\n";

    for (int i = 0; i < handler.getAllowedExpansionTypes().size(); ++i)
        s << "- **FileBased**\n";

    s << "#### Expansion list\n";
    s << "| Expansion | Type |\n";
    s << "| ==== | === |\n";

    for (int i = 0; i < handler.getNumExpansions(); ++i)
    {
        const auto* e = handler.getExpansion (i);
        const auto name = e->getName();
        // The current expansion is set in bold. It is found by pointer, so with none set no row is
        // marked.
        s << "| " << (e == current ? "**" + name + "**" : name) << " | File-Based |\n";
    }

    // The blank line ends the markdown table, so the error heading that may follow isn't read as
    // another row.
    s << "\n";

    if (const auto errors = handler.getInitialisationErrors(); !errors.isEmpty())
    {
        s << "##### Initialisation error details\n";
        s << "| Expansion | Error |\n";
        s << "| === | ======== |\n";

        for (const auto& [name, message] : errors)
            s << "| " << name << " | " << message << " |\n";
    }

    return s;
}

void ExpansionHandlerPopup::initialise()
{
    // The strip of 50 holds the refresh button: 10 above, 30 for the button and 10 below.
    if (auto* host = getModuleHost())
        setMarkdownText (createReport (*host->getExpansionHandler()), 500, 50);
}

void ExpansionHandlerPopup::resized()
{
    ExpansionPopupBase::resized();
    // The button is at most 160 wide (180 - 20). In a popup lower than 50 it shrinks with the
    // height, so 40 leaves 20 and anything under 20 leaves 0.
    refreshButton.setBounds (10, 10, juce::jmax (juce::jmin (getWidth(), 180) - 20, 0),
                             getHeight() < 50 ? juce::jmax (getHeight() - 20, 0) : 30);
}

// The bar -------------------------------------------------------------------------------------

juce::Identifier ExpansionEditBar::getPanelId()
{
    static const juce::Identifier id ("ExpansionEditBar");
    return id;
}

ExpansionEditBar::ExpansionEditBar (FloatingTile* parent)
    : FloatingTileContent (parent), factory (std::make_unique<ExpansionPathFactory>())
{
    auto* mc = getMainController();
    // Null without a main controller. The bar still builds then, with just the "No expansion"
    // entry, and its buttons and selector do nothing.
    handler = mc != nullptr ? hostOf (mc)->getExpansionHandler() : nullptr;

    // Each button is named after its shape, but "Edit" takes the "open" icon: the icon factory's
    // own description has no "edit" key, and a button drawn from one would have no shape at all.
    const struct
    {
        // The name is more than a label: getButton finds the button by it and buttonClicked
        // chooses the action by it, so a renamed entry has to be changed in those places too.
        const char *name, *icon, *tooltip;
    } specs[] = {
        { "New", "new", "Create a new expansion pack folder" },
        { "Edit", "open", "Edit the current expansion" },
        { "Rebuild", "rebuild", "Refresh the expansion pack data" },
    };

    for (const auto& s : specs)
    {
        auto* b = new juce::ShapeButton (s.name, juce::Colours::white.withAlpha (0.5f),
                                         juce::Colours::white.withAlpha (0.8f), juce::Colours::white);
        buttons.add (b);
        b->setShape (factory->createPath (s.icon), false, true, true);
        b->addListener (this);
        b->setTooltip (s.tooltip);
    }

    selector = std::make_unique<juce::ComboBox> ("Expansion Selector");
    selector->setTextWhenNothingSelected ("Select Expansion");
    selector->setTextWhenNoChoicesAvailable ("No Expansions available");

    if (mc != nullptr && mainLookAndFeelOf (*mc) != nullptr)
        selector->setLookAndFeel (mainLookAndFeelOf (*mc));

    GlobalVezuLookAndFeel::setDefaultColours (*selector);
    selector->addListener (this);

    refreshList();

    if (handler != nullptr)
        handler->addListener (this);

    for (auto* b : buttons)
        addAndMakeVisible (b);

    addAndMakeVisible (*selector);
}

// Unregisters first, so that no notification can reach a selector that is already gone. The
// selector then drops its borrowed look-and-feel before it is deleted.
ExpansionEditBar::~ExpansionEditBar()
{
    if (handler != nullptr)
        handler->removeListener (this);

    selector->setLookAndFeel (nullptr);
    selector = nullptr;
    buttons.clear();
    factory = nullptr;
}

void ExpansionEditBar::refreshList()
{
    selector->clear (juce::dontSendNotification);
    selector->addItem ("No expansion", noExpansionId);

    if (handler == nullptr)
        return;

    const auto names = handler->getListOfAvailableExpansions();

    // The id is the list position plus one because JUCE reserves 0 for no selection. Empty names
    // are skipped but still use up their number: "A", "", "C" get the ids 1 and 3. noExpansionId
    // has to stay clear of these numbers.
    for (int i = 0; i < names.size(); ++i)
        if (const auto name = names[i].toString(); name.isNotEmpty())
            selector->addItem (name, i + 1);
}

void ExpansionEditBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff333333));
}

void ExpansionEditBar::resized()
{
    const int h = getHeight();
    auto area = getLocalBounds().reduced (3);
    // Cuts a slice off one end of the remaining area, at most as wide as what is left, so a narrow
    // bar squeezes the later items down to nothing.
    const auto take = [&area] (int w, bool fromLeft)
    {
        w = juce::jmin (w, area.getWidth());
        return fromLeft ? area.removeFromLeft (w) : area.removeFromRight (w);
    };

    // In a 300 x 30 bar the area starts as 294 x 24 at 3, 3. "New" covers x 3 to 33, "Edit" 267 to
    // 297 and "Rebuild" 237 to 267. After the two gaps of 15, x 48 to 222 is left, and the
    // selector gets one pixel more around it: 47, 2, 176 x 26.
    getButton ("New")->setBounds (take (h, true));
    take (15, true);
    getButton ("Edit")->setBounds (take (h, false));
    getButton ("Rebuild")->setBounds (take (h, false));
    take (15, false);

    const auto rest = area.expanded (1);
    selector->setBounds (rest.getX(), 2, juce::jmax (rest.getWidth(), 0), juce::jmax (rest.getHeight(), 0));
}

// Returns null for an unknown name. resized uses the result unchecked and so depends on the three
// names given in the constructor.
juce::Button* ExpansionEditBar::getButton (const juce::String& name) const
{
    for (auto* b : buttons)
        if (b->getName() == name)
            return b;

    return nullptr;
}

// Takes over the popup. Without a root tile it is deleted on return; otherwise the root tile
// receives the released pointer. attachTo must not be null, and the popup is attached at its
// bottom centre, which is 15, 24 for a 30 x 24 button.
void ExpansionEditBar::showPopup (std::unique_ptr<ExpansionPopupBase> popup, juce::Component* attachTo)
{
    auto* tile = getParentShell();
    auto* root = tile != nullptr ? tile->getRootFloatingTile() : nullptr;

    if (root == nullptr)
        return;

    // Has to run before the popup is shown, as it gives the popup its content and size.
    popup->initialise();
    root->showPopupForComponent (popup.release(), attachTo, { attachTo->getWidth() / 2, attachTo->getHeight() });
}

void ExpansionEditBar::buttonClicked (juce::Button* b)
{
    auto* mc = getMainController();

    if (handler == nullptr || mc == nullptr)
        return;

    const auto name = b->getName();

    if (name == "New")
    {
        // Kept as a member because an asynchronous JUCE file chooser must stay alive until its
        // callback has run.
        chooser = std::make_unique<juce::FileChooser> ("Create new Expansion", handler->getExpansionFolder(), "*");
        juce::Component::SafePointer<ExpansionEditBar> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [safe] (const juce::FileChooser& fc)
                              {
                                  // The bar can be deleted while the dialog is open, so the
                                  // callback reaches it through the safe pointer.
                                  if (safe == nullptr || safe->handler == nullptr)
                                      return;

                                  // A cancelled dialog returns an empty File, which leaves the
                                  // expansions and the list as they were.
                                  if (const auto folder = fc.getResult(); folder != juce::File())
                                  {
                                      safe->handler->createNewExpansion (folder);
                                      safe->refreshList();
                                  }
                              });
    }
    else if (name == "Edit")
        showPopup (std::make_unique<ExpansionEditPopup> (mc), b);
    else if (name == "Rebuild")
        showPopup (std::make_unique<ExpansionHandlerPopup> (mc), b);
}

void ExpansionEditBar::comboBoxChanged (juce::ComboBox*)
{
    if (handler == nullptr)
        return;

    // The handler is given the name, not the item id. "No expansion" is a fixed entry rather than
    // a name, so it is translated first; its text must stay the same here, in refreshList and in
    // expansionPackLoaded.
    const auto text = selector->getText();
    handler->setCurrentExpansion (text == "No expansion" ? juce::String() : text);
}

// Brings the selector in line with the handler, where null stands for no expansion. The update is
// silent, since a notification would run comboBoxChanged and send the choice straight back to the
// handler.
void ExpansionEditBar::expansionPackLoaded (Expansion* e)
{
    const auto name = e != nullptr ? e->getProperty ("Name").toString() : juce::String ("No expansion");

    for (int i = 0; i < selector->getNumItems(); ++i)
        if (selector->getItemText (i) == name)
        {
            selector->setSelectedId (selector->getItemId (i), juce::dontSendNotification);
            return;
        }

    // A name that isn't in the list is still shown, as plain text without a matching item.
    selector->setText (name, juce::dontSendNotification);
}

void ExpansionEditBar::expansionPackCreated (Expansion*)
{
    // The whole list is rebuilt instead of appending one item, which keeps the ids in step with
    // the handler's order.
    refreshList();
}

} // namespace vezu
