// The base of the panels that show an editor or a display for one module of the module tree.
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

#include "engine/MainController.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"

#include "processors/synth/ModulatorSynthChain.h"
#include "ui/floatingtiles/FloatingTile.h"

namespace vezu
{

// One connection change as an undo step. It holds the module and index from before and after the
// change; both directions end in rebuildContent, so content is built anew and never kept in the
// action.
class PanelWithProcessorConnection::ProcessorConnection : public juce::UndoableAction
{
public:
    // Reads the old module and index from the panel, so it must be created before the connection
    // changes.
    ProcessorConnection (PanelWithProcessorConnection* p, Processor* newModule, int newIndex, juce::var extra)
        : panel (p), oldModule (p->connectedModule.get()), module (newModule), oldIndex (p->currentIndex),
          index (newIndex), extraValue (std::move (extra))
    {
    }

    bool perform() override
    {
        auto* p = panel.get();

        if (p == nullptr)
            return false;

        p->setConnectedModule (module.get());
        p->refreshIndexSelector();

        // -1 asks for no particular index and leaves the panel's current one in place.
        if (index != -1)
            p->currentIndex = index;

        p->rebuildContent();
        return true;
    }

    bool undo() override
    {
        auto* p = panel.get();

        if (p == nullptr || oldModule == nullptr)
            return false;

        // Module and index are put back before rebuildContent, which reads both. The extra value
        // comes last, when the rebuilt content is there to receive it.
        p->currentIndex = oldIndex;
        p->setConnectedModule (oldModule.get());
        p->rebuildContent();
        p->restoreExtraUndoValue (extraValue);
        return true;
    }

private:
    // Weak references, because the main controller's undo manager can hold this action after the
    // panel or a module is gone; perform and undo then find null.
    juce::WeakReference<PanelWithProcessorConnection> panel;
    juce::WeakReference<Processor> oldModule, module;
    int oldIndex = -1;
    int index = -1;
    juce::var extraValue;
};

PanelWithProcessorConnection::PanelWithProcessorConnection (FloatingTile* parent) : FloatingTileContent (parent)
{
    // The entries follow the order of SpecialPanelIds, starting at ProcessorId; a new property
    // needs the same place in both.
    addPanelProperties (ProcessorId,
                        { { "ProcessorId", juce::String() }, { "Index", -1 }, { "FollowWorkspace", false } });

    workspaceButton.enableToggleMode();
    workspaceButton.setTooltip ("Enables updating the content when a workspace button is clicked in the patch browser");
    workspaceButton.setWantsKeyboardFocus (false);
    addChildComponent (workspaceButton);

    for (auto* c : { &moduleSelector, static_cast<juce::ComboBox*> (&indexSelector) })
    {
        c->addListener (this);
        for (int id : { 0xff123533, 0xff123534, 0xff123535 })
            c->setColour (id, juce::Colours::transparentBlack);
        c->setTextWhenNothingSelected ("Disconnected");
        c->setLookAndFeel (&selectorLookAndFeel);
        c->setWantsKeyboardFocus (false);
        addChildComponent (c);
    }

    if (auto* mc = getMainController())
    {
        // Kept so that the destructor deregisters at the controller used here without asking the
        // tile again.
        registeredAt = mc;
        hostOf (mc)->getProcessorChangeHandler().addProcessorChangeListener (this);
    }
}

PanelWithProcessorConnection::~PanelWithProcessorConnection()
{
    if (registeredAt != nullptr)
        hostOf (registeredAt)->getProcessorChangeHandler().removeProcessorChangeListener (this);

    if (auto* m = listenedModule.get())
        m->removeDeleteListener (this);

    moduleSelector.setLookAndFeel (nullptr);
    indexSelector.setLookAndFeel (nullptr);
    content.reset();
}

juce::Path PanelWithProcessorConnection::Factory::createPath (const juce::String& name) const
{
    juce::Path p;
    registerId ("workspace");

    if (getIconKey (name) == "workspace")
    {
        // A window with a title bar.
        p.setUsingNonZeroWinding (false);
        // With even-odd filling the inner rectangle cuts a hole in the outer one. What stays is a
        // frame 4 units wide at the sides and bottom (36 - 32) and 10 at the top (14 - 4).
        p.addRoundedRectangle (0.0f, 4.0f, 40.0f, 32.0f, 4.0f);
        p.addRectangle (4.0f, 14.0f, 32.0f, 18.0f);
    }

    return p;
}

juce::var PanelWithProcessorConnection::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    // No default value is passed along, so these three keys are written even when they hold their
    // defaults: with no index chosen, "Index" is still stored as -1.
    storePropertyUnlessDefault (obj, ProcessorId, getSelectedModuleId());
    storePropertyUnlessDefault (obj, Index, currentIndex);
    storePropertyUnlessDefault (obj, FollowWorkspace, workspaceButton.getToggleState());
    return obj;
}

void PanelWithProcessorConnection::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);

    const auto id = getPropertyWithDefault (object, ProcessorId).toString();
    const int index = static_cast<int> (getPropertyWithDefault (object, Index));

    // An empty or unknown id leaves the present connection alone instead of disconnecting.
    if (id.isNotEmpty())
        if (auto* root = getRootModule())
            if (auto* m = ProcessorHelpers::findProcessorById (root, id))
                connectWithUndo (m, index);

    const bool follow = static_cast<bool> (getPropertyWithDefault (object, FollowWorkspace));

    if (follow != workspaceButton.getToggleState())
        workspaceButton.setToggleStateAndUpdateIcon (follow);
}

bool PanelWithProcessorConnection::followsWorkspaceModule (Processor*, const juce::Identifier& typeId) const
{
    return workspaceButton.getToggleState() && getAcceptedModuleType() == typeId;
}

juce::String PanelWithProcessorConnection::getSelectedModuleId() const
{
    auto* m = selectedModule.get();
    return m != nullptr ? m->getId() : juce::String();
}

Processor* PanelWithProcessorConnection::getRootModule() const
{
    auto* host = getModuleHost();
    return host != nullptr ? host->getMainSynthChain() : nullptr;
}

void PanelWithProcessorConnection::connectWithUndo (Processor* module, int index)
{
    if (connecting)
        return;

    refreshIndexSelector();

    // Stays set until the method returns, so it also covers the content building inside perform.
    const juce::ScopedValueSetter<bool> svs (connecting, true);
    auto action = std::make_unique<ProcessorConnection> (this, module, index, getExtraUndoValue());

    auto* mc = getMainController();
    auto* um = mc != nullptr ? mc->getModuleUndoManager() : nullptr;

    // UndoManager::perform refuses actions while it is undoing or redoing, so a connection made
    // then runs directly, unrecorded, and the unique_ptr deletes the action. Otherwise release()
    // hands ownership to the manager.
    if (um == nullptr || um->isPerformingUndoRedo())
        action->perform();
    else
        um->perform (action.release());

    if (index != -1)
    {
        indexSelector.setSelectedId (index + 2, juce::dontSendNotification);
        indexSelector.updateSubmenuTicks();
    }
}

// Only stops listening to the old module. Listening to the new one starts in rebuildContent, which
// callers run afterwards.
void PanelWithProcessorConnection::setConnectedModule (Processor* module)
{
    if (auto* m = listenedModule.get())
        m->removeDeleteListener (this);

    listenedModule = nullptr;
    connectedModule = module;
    selectedModule = module;
}

void PanelWithProcessorConnection::rebuildContent()
{
    if (auto* m = selectedModule.get())
        moduleSelector.setText (m->getId(), juce::dontSendNotification);
    else
        moduleSelector.setSelectedId (1, juce::dontSendNotification);

    // Ids are the list position plus 2, since a ComboBox uses 0 for no selection and 1 is
    // "Disconnect": index 3 has id 5, and index -1 gives id 1.
    indexSelector.setSelectedId (currentIndex + 2, juce::dontSendNotification);
    indexSelector.updateSubmenuTicks();

    auto* m = connectedModule.get();

    if (m == nullptr || (usesIndexList() && currentIndex == -1))
    {
        content.reset();
    }
    else
    {
        // listenedModule is null after setConnectedModule, so a new connection registers here; a
        // mere rebuild for the same module skips this.
        if (listenedModule != m)
        {
            m->addDeleteListener (this);
            listenedModule = m;
        }

        // The old content is destroyed before buildContent runs, so the two never exist side by
        // side.
        content.reset();
        content.reset (buildContent (currentIndex));

        if (content != nullptr)
            addAndMakeVisible (*content);
    }

    refreshTitle();
    afterContentBuilt();
}

void PanelWithProcessorConnection::refreshTitle()
{
    auto title = getCustomTitle().isNotEmpty() ? getCustomTitle() : FloatingTileContent::getTitle();

    // A custom title stands alone; otherwise a title "Table" with module "LFO1" becomes "Table:
    // LFO1".
    if (connectedModule != nullptr && getCustomTitle().isEmpty())
        title << ": " << getSelectedModuleId();

    setDynamicTitle (title);
    resized();
    repaint();
}

void PanelWithProcessorConnection::refreshIndexSelector()
{
    const auto previous = indexSelector.getText();
    indexSelector.clear (juce::dontSendNotification);

    juce::StringArray entries;
    listSelectableIndexes (entries);

    indexSelector.addItem ("Disconnect", 1);
    for (int i = 0; i < entries.size(); ++i)
        indexSelector.addItem (entries[i], i + 2);

    // A long list opens reordered into submenus; each shown entry takes back the id of its list
    // position (inside a submenu an entry shows only the text after its last "/"; in the plain
    // menu of a short list it shows its whole text).
    indexSelector.rebuildPopupMenu();

    for (juce::PopupMenu::MenuItemIterator it (*indexSelector.getRootMenu(), true); it.next();)
    {
        auto& item = it.getItem();

        if (item.subMenu != nullptr)
            continue;

        int position = -1;

        // An entry "Mods/Gain" at position 2 appears as "Gain" in its submenu and gets id 4. An
        // item that matches no entry, such as "Disconnect", keeps position -1 and so gets id 1.
        for (int i = 0; i < entries.size() && position == -1; ++i)
            if (entries[i] == item.text || entries[i].fromLastOccurrenceOf ("/", false, false) == item.text)
                position = i;

        item.itemID = position + 2;
    }

    // The selection is restored by text because positions may have shifted; a text that has left
    // the list leaves nothing selected.
    const int found = entries.indexOf (previous);

    if (found != -1)
        indexSelector.setSelectedId (found + 2, juce::dontSendNotification);

    indexSelector.updateSubmenuTicks();
}

void PanelWithProcessorConnection::refreshModuleSelector()
{
    const auto previous = moduleSelector.getText();
    moduleSelector.clear (juce::dontSendNotification);

    juce::StringArray ids;
    listSelectableModules (ids);

    moduleSelector.addItem ("Disconnect", 1);
    for (int i = 0; i < ids.size(); ++i)
        moduleSelector.addItem (ids[i], i + 2);

    // Only the selector follows the new list here; the connection itself is not touched.
    const int found = ids.indexOf (previous);

    if (found != -1)
        moduleSelector.setSelectedId (found + 2, juce::dontSendNotification);
}

void PanelWithProcessorConnection::comboBoxChanged (juce::ComboBox* c)
{
    beforeSelectorChange (c);

    if (c == &moduleSelector)
    {
        indexSelector.clear (juce::dontSendNotification);
        currentIndex = -1;

        if (moduleSelector.getSelectedId() == 1)
        {
            setConnectedModule (nullptr);
            rebuildContent();
            return;
        }

        auto* root = getRootModule();
        // Set before the index list is refilled, so that listSelectableIndexes can already see the
        // new choice through getSelectedModuleId.
        selectedModule =
            root != nullptr ? ProcessorHelpers::findProcessorById (root, moduleSelector.getText()) : nullptr;

        int index = -1;

        if (usesIndexList())
        {
            refreshIndexSelector();
            // Starts at the first entry, since a panel with an index list builds no content while
            // the index is -1.
            index = 0;
        }

        connectWithUndo (selectedModule.get(), index);
    }
    else if (c == &indexSelector)
    {
        // "Disconnect" drops the index and keeps the module.
        if (indexSelector.getSelectedId() == 1)
        {
            currentIndex = -1;
            rebuildContent();
        }
        else
        {
            connectWithUndo (selectedModule.get(), indexSelector.getSelectedId() - 2);
        }

        indexSelector.updateSubmenuTicks();
    }
}

void PanelWithProcessorConnection::processorDeleted (Processor*)
{
    // Cleared first so that setConnectedModule does not call removeDeleteListener on a module that
    // is just reporting its deletion.
    listenedModule = nullptr;
    connectWithUndo (nullptr, -1);
}

void PanelWithProcessorConnection::moduleListChanged (EngineModule*, int)
{
    juce::Component::SafePointer<juce::Component> safeThis (this);

    if (safeThis != nullptr)
        refreshModuleSelector();
}

void PanelWithProcessorConnection::resized()
{
    // The selectors and the button hold state but stay hidden at every layout, and the content
    // takes the whole area.
    moduleSelector.setVisible (false);
    indexSelector.setVisible (false);
    workspaceButton.setVisible (false);

    if (content != nullptr)
    {
        content->setVisible (true);
        content->setBounds (getLocalBounds());
    }
}

} // namespace vezu
