/*
 * Keeps the selection as two parallel arrays, raw pointers for lookup and counted objects that
 * keep those components alive, so a change to one must be made at the same index in the other.
 * Selecting a component also sets the current processor, a weak reference that decides which views
 * hear a notice. Property edits go straight to the components or through an undoable action, and
 * the views are then told about the selected components. Linking takes two steps: a target is
 * parked first, then filled from a parameter description and released.
 */
#include "engine/scripting/ScriptComponentEditBroadcaster.h"
#include "processors/core/Processor.h"
#include "runtime/math/RangeSkew.h"

namespace vezu
{

using Broadcaster = ScriptComponentEditBroadcaster;

ScriptComponentEditListener::ScriptComponentEditListener (Processor* p) : editedProcessor (p) {}

ScriptComponentEditListener::~ScriptComponentEditListener()
{
    // Nulls the broadcaster's weak reference to this view, so a view that was not deregistered is
    // dropped at the next notice.
    masterReference.clear();
}

Processor* ScriptComponentEditListener::getEditedProcessor() const
{
    return editedProcessor.get();
}

// Construction --------------------------------------------------------------------------------

Broadcaster::ScriptComponentEditBroadcaster() = default;

Broadcaster::~ScriptComponentEditBroadcaster()
{
    selection.clear();
    selectionObjects.clear();
    // Recorded edits hold a reference to this broadcaster, so they go while it is still whole.
    undoManager.clearUndoHistory();
    listeners.clear();
}

// Selection -----------------------------------------------------------------------------------

bool Broadcaster::isSelected (const EditableScriptComponent* c) const
{
    return selection.contains (const_cast<EditableScriptComponent*> (c));
}

void Broadcaster::clearSelection (bool notify)
{
    // Raw pointers go before the counted objects, whose release may delete the components. The
    // current processor stays, so its views still hear that the selection is now empty.
    selection.clear();
    selectionObjects.clear();

    if (notify)
        sendSelectionChangeMessage();
}

void Broadcaster::setSelection (EditableScriptComponent* c)
{
    if (c == nullptr)
    {
        clearSelection (true);
        return;
    }

    selection.clear();
    selectionObjects.clear();
    // With the selection just emptied, this cannot return early, so it sets the processor and
    // sends the notice.
    addToSelection (c);
}

void Broadcaster::setSelection (const juce::Array<EditableScriptComponent*>& list)
{
    // Order counts: [a, b] against [b, a] is a change and notifies.
    if (list == selection)
        return;

    selection.clear();
    selectionObjects.clear();

    for (auto* c : list)
    {
        selection.add (c);
        // A null entry is stored as null here too, to keep the indices aligned.
        selectionObjects.add (c != nullptr ? c->getComponentObject() : nullptr);
    }

    // The first entry alone decides the processor; an empty list keeps the previous one, whose
    // views then get the notice.
    if (auto* first = list.getFirst())
        currentProcessor = first->getOwningProcessor();

    sendSelectionChangeMessage();
}

void Broadcaster::addToSelection (EditableScriptComponent* c)
{
    if (c == nullptr || isSelected (c))
        return;

    if (auto* parent = c->getParentScriptComponent(); parent != nullptr && isSelected (parent))
        return;

    // The new component covers its children.
    for (int i = selection.size(); --i >= 0;)
    {
        if (auto* s = selection[i]; s != nullptr && s->getParentScriptComponent() == c)
        {
            // Counting down keeps the indices still to visit valid: with [x, child, child], 2 and
            // 1 are removed and x stays at 0.
            selection.remove (i);
            selectionObjects.remove (i);
        }
    }

    selection.add (c);
    selectionObjects.add (c->getComponentObject());
    currentProcessor = c->getOwningProcessor();
    sendSelectionChangeMessage();
}

template <typename F> void Broadcaster::forEachListenerOf (const Processor* p, F&& f)
{
    for (int i = 0; i < listeners.size();)
    {
        auto* l = listeners.getReference (i).get();

        if (l == nullptr)
        {
            // The next entry slides into this index, so i must not advance: in [A, gone, B], B
            // moves to 1 and is visited next.
            listeners.remove (i);
            continue;
        }

        if (l->getEditedProcessor() == p)
            f (*l);

        ++i;
    }
}

void Broadcaster::sendSelectionChangeMessage()
{
    forEachListenerOfCurrentProcessor ([] (ScriptComponentEditListener& l) { l.scriptComponentSelectionChanged(); });
}

void Broadcaster::dropSelectionAndRefresh (const Processor* p)
{
    // Silent, because the current processor may differ from p, and only the views of p are to be
    // told.
    clearSelection (false);
    forEachListenerOf (p, [] (ScriptComponentEditListener& l) { l.scriptComponentSelectionChanged(); });
}

void Broadcaster::sendPropertyChange (const juce::Identifier& id, const juce::var& value)
{
    forEachListenerOfCurrentProcessor (
        [&] (ScriptComponentEditListener& l)
        {
            // One call per selected component, whichever component the value was set on.
            for (auto* c : selection)
                l.scriptComponentPropertyChanged (c, id, value);
        });
}

bool Broadcaster::isCurrentProcessor (const Processor* p) const
{
    // Without the null test, a null p would match when no processor is current.
    return p != nullptr && currentProcessor.get() == p;
}

// Properties ----------------------------------------------------------------------------------

void Broadcaster::setComponentProperty (EditableScriptComponent* c, const juce::Identifier& id, const juce::var& value,
                                        bool notify)
{
    if (c == nullptr)
        return;

    c->setPropertyWithChangeMessage (id, value, 1);

    if (notify)
        sendPropertyChange (id, value);
}

namespace
{
// Holds its own copy of the list, so undo reaches the same components after the selection has
// changed.
struct PropertyEdit : public juce::UndoableAction
{
    PropertyEdit (Broadcaster& b, const juce::Array<EditableScriptComponent*>& l, const juce::Identifier& i,
                  const juce::var& v, bool n)
        : broadcaster (b), list (l), id (i), value (v), notify (n)
    {
    }

    bool perform() override
    {
        // Redo runs perform again, so the old values are read afresh each time.
        oldValues.clear();

        for (auto* c : list)
        {
            // Checked for the whole list before the first write, so a refused edit changes
            // nothing.
            if (c == nullptr)
                return false;

            oldValues.add (c->getPropertyValue (id));
        }

        for (auto* c : list)
            c->setPropertyWithChangeMessage (id, value, 1);

        if (notify)
            broadcaster.sendPropertyChange (id, value);

        return true;
    }

    bool undo() override
    {
        for (int i = 0; i < list.size(); ++i)
        {
            if (list[i] == nullptr)
                return false;

            // Values pair up by index: if a held 10 and b held 20 before both became 5, undo gives
            // 10 to a and 20 to b.
            list[i]->setPropertyWithChangeMessage (id, i < oldValues.size() ? oldValues[i] : juce::var::undefined(), 1);
        }

        return true;
    }

    Broadcaster& broadcaster;
    juce::Array<EditableScriptComponent*> list;
    juce::Identifier id;
    juce::var value;
    bool notify;
    juce::Array<juce::var> oldValues;
};
} // namespace

bool Broadcaster::setPropertiesUndoable (const juce::Array<EditableScriptComponent*>& list, const juce::Identifier& id,
                                         const juce::var& value, bool notify)
{
    // The undo manager owns the action. No transaction is begun here, so edits undo together until
    // a caller begins a new one.
    return undoManager.perform (new PropertyEdit (*this, list, id, value, notify));
}

void Broadcaster::applyValuesToSelection (const juce::var& values)
{
    auto* array = values.getArray();

    if (array == nullptr)
        return;

    // One coalesced structure notice for the whole batch.
    std::shared_ptr<void> hold;

    // Must live until the loop below has finished; it may stay empty.
    if (auto* first = selection.getFirst())
        hold = first->holdBackTreeUpdates();

    // Surplus entries are ignored: three values for two components apply the first two.
    for (int i = 0; i < juce::jmin (array->size(), selection.size()); ++i)
        if (auto* c = selection[i])
            c->updatePropertiesFromValue (array->getReference (i), &undoManager);
}

// Linking -------------------------------------------------------------------------------------

void Broadcaster::setPendingLinkTarget (EditableScriptComponent* c)
{
    pendingLinkTarget = c;
    linkTargetBroadcaster.sendMessage (juce::sendNotificationAsync, c);
}

void Broadcaster::linkPendingComponentToParameter (const ParameterDescription& d)
{
    // Null when nothing is parked or the parked component has been deleted.
    auto* c = pendingLinkTarget.get();

    if (c == nullptr)
        return;

    c->clearControlCallback();

    if (d.sliderMode.isNotEmpty() && c->isSlider())
        c->setPropertyWithChangeMessage ("mode", d.sliderMode, 1);

    // One item per line: "Off" and "On" become "Off\nOn".
    if (c->isComboBox())
        c->setPropertyWithChangeMessage ("items", d.valueNames.joinIntoString ("\n"), 1);

    c->setPropertyWithChangeMessage ("text", d.displayName, 1);
    c->setPropertyWithChangeMessage ("min", d.minimum, 1);
    c->setPropertyWithChangeMessage ("max", d.maximum, 1);

    // A skew of 1 is linear and needs no middle position.
    if (c->isSlider() && (d.skew != 1.0 || std::isnan (d.skew)))
        c->setPropertyWithChangeMessage ("middlePosition", RangeSkew::middleFor (d.minimum, d.maximum, d.skew), 1);

    // Range before value, and both before the ids that name the parameter.
    c->setComponentValue (d.value);
    c->setPropertyWithChangeMessage ("processorId", d.processorId, 1);
    c->setPropertyWithChangeMessage ("parameterId", d.parameterId, 1);

    // Each parked target is linked once; another call returns early until a new one is set.
    pendingLinkTarget = nullptr;
    linkTargetBroadcaster.sendMessage (juce::sendNotificationAsync, nullptr);
}

} // namespace vezu
