/*
 * Carries selection changes from the shared selection object to the network's listeners, and
 * applies the editor's click rules to the selection. A change message reaches the callback, which
 * copies the weak listener list under a lock and then calls the listeners outside it. The updater
 * enters itself in the selection when built and takes itself out when destroyed, and listeners can
 * be added only while the network has an updater.
 */
#include "radedodade/core/DspNetworkSelection.h"

namespace radedodade
{

// Clearing the master turns weak references to this listener null, so the copied list in
// changeListenerCallback skips it.
DspNetwork::SelectionListener::~SelectionListener()
{
    masterReference.clear();
}

DspNetwork::Selection::Selection() = default;

// Its own listener list goes with it: nothing to remove.
DspNetwork::Selection::~Selection() = default;

void DspNetwork::Selection::changeListenerCallback (juce::ChangeBroadcaster*)
{
    juce::Array<juce::WeakReference<SelectionListener>> targets;

    {
        const std::lock_guard<std::mutex> sl (updaterLock);

        if (updater == nullptr)
            return;

        targets = updater->listeners;
    }

    const auto& items = getItemArray();

    for (auto& l : targets)
        if (auto* listener = l.get())
            listener->selectionChanged (items);
}

DspNetwork::SelectionUpdater::SelectionUpdater (DspNetwork& n) : network (&n), selection (n.selection)
{
    {
        const std::lock_guard<std::mutex> sl (selection->updaterLock);
        selection->updater = this;
    }

    // The callback holds its own reference, so the selection outlives a network deleted before the
    // message loop runs it.
    Selection::Ptr s (selection);

    juce::MessageManager::callAsync (
        [s]
        {
            bool attached;

            {
                const std::lock_guard<std::mutex> sl (s->updaterLock);
                attached = s->updater != nullptr;
            }

            // A network that went before this ran has no updater left to register.
            if (attached)
                s->addChangeListener (s.get());
        });
}

DspNetwork::SelectionUpdater::~SelectionUpdater()
{
    {
        const std::lock_guard<std::mutex> sl (selection->updaterLock);
        selection->updater = nullptr;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
        selection->removeChangeListener (selection.get());
}

//==============================================================================
void DspNetwork::addSelectionListener (SelectionListener* l)
{
    if (selectionUpdater == nullptr || l == nullptr)
        return;

    // A listener added twice would be called twice for one change.
    for (auto& existing : selectionUpdater->listeners)
        if (existing.get() == l)
            return;

    selectionUpdater->listeners.add (l);
}

void DspNetwork::removeSelectionListener (SelectionListener* l)
{
    if (selectionUpdater == nullptr)
        return;

    selectionUpdater->listeners.removeIf ([l] (const juce::WeakReference<SelectionListener>& r)
                                          { return r.get() == l; });
}

void DspNetwork::addToSelection (NodeBase* node, const juce::ModifierKeys& mods)
{
    if (node == nullptr)
        return;

    auto& s = *selection;
    const juce::WeakReference<NodeBase> ref (node);

    // With a modifier held, a node below an already selected container isn't added to the
    // selection.
    if (mods.isShiftDown() || mods.isCommandDown() || mods.isAltDown())
        for (auto* p = node->getParentNode(); p != nullptr; p = p->getParentNode())
            if (isSelected (p))
                return;

    // Picking the only selected node again clears the selection, whatever the modifiers.
    if (s.getNumSelected() == 1 && isSelected (node))
    {
        s.deselectAll();
        return;
    }

    // Shift is tested first, so shift with command adds; command alone toggles, and alt alone
    // replaces the selection like a plain click.
    if (mods.isShiftDown())
        s.addToSelection (ref);
    else if (mods.isCommandDown())
        s.addToSelectionBasedOnModifiers (ref, juce::ModifierKeys (juce::ModifierKeys::commandModifier));
    else
        s.selectOnly (ref);
}

void DspNetwork::deselect (NodeBase* node)
{
    selection->deselect (juce::WeakReference<NodeBase> (node));
}

bool DspNetwork::isSelected (NodeBase* node) const
{
    if (node == nullptr)
        return false;

    for (auto& item : selection->getItemArray())
        if (item.get() == node)
            return true;

    return false;
}

} // namespace radedodade
