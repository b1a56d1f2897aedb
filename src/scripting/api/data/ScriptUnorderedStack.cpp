/*
 * Keeps a script's set as numbers or as events: isEventStack picks the container that the script
 * calls change, and both containers keep their contents when the mode changes. Changes to the
 * numbers are followed by updateElementView(), because the element view carries its own length.
 * Event lookups go through indexOfMatchingEvent(), which finds nothing until setIsEventStack() has
 * chosen a comparison; inserting an event does not use that comparison.
 */
#include "scripting/api/data/ScriptUnorderedStack.h"

#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
using V = const juce::var&;

ScriptingMessageHolder* holderOf (V v)
{
    // A var without an object gives null here, and so does an object of another type, so callers
    // need one null test.
    return dynamic_cast<ScriptingMessageHolder*> (v.getObject());
}
} // namespace

// The mode comes from a script as a plain number. An unknown one, such as 7, gives an empty
// function, which setIsEventStack() takes as a reason to keep the comparison it has.
ScriptUnorderedStack::EventCompare ScriptUnorderedStack::getEventComparison (int mode)
{
    switch (mode)
    {
    case BitwiseEqual:
        return [] (const VezuEvent& a, const VezuEvent& b) { return a == b; };
    case EventId:
        return [] (const VezuEvent& a, const VezuEvent& b) { return a.getEventId() == b.getEventId(); };
    case NoteNumberAndVelocity:
        return [] (const VezuEvent& a, const VezuEvent& b)
        {
            // Both sides must be note-ons, so a note-off never finds its note-on in this mode.
            return a.isNoteOn() && b.isNoteOn() && a.getNoteNumber() == b.getNoteNumber() &&
                   a.getVelocity() == b.getVelocity();
        };
    case NoteNumberAndChannel:
        // The note numbers only have to be there: any two notes of one channel match.
        return [] (const VezuEvent& a, const VezuEvent& b)
        { return a.getNoteNumber() != 0 && b.getNoteNumber() != 0 && a.getChannel() == b.getChannel(); };
    case EqualData:
        return [] (const VezuEvent&, const VezuEvent&) { return false; };
    default:
        return {};
    }
}

// The container numbers is declared after the two views and constructed after them, so the views
// start empty and are pointed at its storage in the body.
ScriptUnorderedStack::ScriptUnorderedStack (JavascriptProcessor* p)
    : ConstScriptingObject (p, 5), compareFunction (p, nullptr, juce::var(), 2), fullView (new VariantBuffer (0)),
      elementView (new VariantBuffer (0))
{
    addConstant ("BitwiseEqual", (int) BitwiseEqual);
    addConstant ("EventId", (int) EventId);
    addConstant ("NoteNumberAndVelocity", (int) NoteNumberAndVelocity);
    addConstant ("NoteNumberAndChannel", (int) NoteNumberAndChannel);
    addConstant ("EqualData", (int) EqualData);

    // Spans all 128 slots whatever the count, so it needs no update when elements come and go.
    // Slots from size() upwards can be read through it but are not part of the set.
    fullView->referToData (numbers.begin(), numSlots);
    updateElementView();

    addFunction0 ("isEmpty", [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).isEmpty()); });
    addFunction0 ("size", [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).size()); });
    addFunction1 ("asBuffer", [] (ApiClass* o, V allSlots)
                  { return ApiClass::as<ScriptUnorderedStack> (o).asBuffer ((bool) allSlots); });
    addFunction1 ("insert",
                  [] (ApiClass* o, V v) { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).insert (v)); });
    addFunction1 ("remove",
                  [] (ApiClass* o, V v) { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).remove (v)); });
    addFunction1 ("removeElement", [] (ApiClass* o, V i)
                  { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).removeElement ((int) i)); });
    addFunction1 ("contains",
                  [] (ApiClass* o, V v) { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).contains (v)); });
    addFunction0 ("clear", [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).clear()); });
    addFunction2 ("setIsEventStack",
                  [] (ApiClass* o, V isEventStack, V comparison)
                  {
                      ApiClass::as<ScriptUnorderedStack> (o).setIsEventStack ((bool) isEventStack, comparison);
                      return juce::var::undefined();
                  });
    addFunction2 ("storeEvent", [] (ApiClass* o, V i, V h)
                  { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).storeEvent ((int) i, h)); });
    addFunction1 ("removeIfEqual", [] (ApiClass* o, V h)
                  { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).removeIfEqual (h)); });
    addFunction1 ("copyTo",
                  [] (ApiClass* o, V t) { return juce::var (ApiClass::as<ScriptUnorderedStack> (o).copyTo (t)); });
}

ScriptUnorderedStack::~ScriptUnorderedStack()
{
    // The views may outlive the stack in script values: they must not point into it.
    fullView->referToData (nullptr, 0);
    elementView->referToData (nullptr, 0);
}

// Has to follow each change of the count: after going from 3 numbers to 2, the view would
// otherwise still show the third slot.
void ScriptUnorderedStack::updateElementView()
{
    // Re-points the view only: no allocation.
    elementView->referToData (numbers.begin(), numbers.size());
}

// Both views share the number storage, so a sample written by a script changes the set directly,
// past the duplicate test of insert(). The element view is the same object on each call, and its
// length follows later insertions and removals.
juce::var ScriptUnorderedStack::asBuffer (bool allSlots)
{
    return juce::var (allSlots ? fullView.get() : elementView.get());
}

bool ScriptUnorderedStack::insertNumber (float v)
{
    const auto inserted = numbers.insert (v);
    updateElementView();
    return inserted;
}

bool ScriptUnorderedStack::insertEvent (const VezuEvent& e)
{
    return events.insert (e);
}

bool ScriptUnorderedStack::insert (V value)
{
    // Narrowed as in remove() and contains(): 0.1 as a double differs from 0.1 as a 32-bit float,
    // so an unnarrowed value would not equal the stored one.
    if (!isEventStack)
        return insertNumber (VariantBuffer::narrow ((double) value));

    if (auto* h = holderOf (value))
        return insertEvent (h->getMessageCopy());

    return false;
}

bool ScriptUnorderedStack::remove (V value)
{
    if (isEventStack)
    {
        // Event mode takes out at most one element, the first match.
        const auto i = indexOfMatchingEvent (value);
        return i != -1 && events.removeElement (i);
    }

    const auto v = VariantBuffer::narrow ((double) value);
    bool removed = false;

    // Writes through a buffer view can make duplicates: every equal element goes. The element
    // moved into a freed slot is not examined again.
    for (int i = 0; i < numbers.size(); ++i)
    {
        if (numbers[i] == v)
        {
            numbers.removeElement (i);
            removed = true;
        }
    }

    updateElementView();
    return removed;
}

// With A, B, C held, removing index 0 leaves C, B: an index kept from before may belong to another
// element afterwards.
bool ScriptUnorderedStack::removeElement (int index)
{
    if (isEventStack)
        return events.removeElement (index);

    const auto removed = numbers.removeElement (index);
    updateElementView();
    return removed;
}

bool ScriptUnorderedStack::contains (V value)
{
    if (isEventStack)
        return indexOfMatchingEvent (value) != -1;

    return numbers.contains (VariantBuffer::narrow ((double) value));
}

bool ScriptUnorderedStack::clear()
{
    // Read before clearing, as isEmpty() would be true afterwards. Elements of the mode not in use
    // stay.
    const auto hadElements = !isEmpty();

    if (isEventStack)
        events.clear();
    else
    {
        numbers.clear();
        updateElementView();
    }

    return hadElements;
}

// Changing the mode clears and converts nothing: the other kind's elements are there again after
// switching back. An object is taken as a script function; anything else is read as a mode number,
// so undefined becomes 0, BitwiseEqual.
void ScriptUnorderedStack::setIsEventStack (bool shouldBeEventStack, V comparison)
{
    isEventStack = shouldBeEventStack;

    if (comparison.isObject())
    {
        compareFunction = WeakCallbackHolder (getScriptProcessor(), this, comparison, 2);
        // Set even when the object cannot be called: lookups then find nothing instead of falling
        // back to an earlier built-in comparison.
        compareMode = Custom;

        if (compareFunction.isValid())
        {
            compareFunction.incRefCount();
            // Created once here and refilled for each stored event, so a lookup needs no new
            // holder.
            compareHolder = new ScriptingMessageHolder (getScriptProcessor());
        }

        return;
    }

    const auto mode = (int) comparison;

    if (auto f = getEventComparison (mode))
    {
        compareMode = mode;
        eventCompare = std::move (f);
    }
}

// A linear search in slot order. A script function gets the stored event first and the searched
// holder second; the built-in comparisons get them the other way round.
int ScriptUnorderedStack::indexOfMatchingEvent (V value)
{
    auto* searched = holderOf (value);

    if (searched == nullptr)
        return -1;

    if (compareMode == Custom)
    {
        if (compareHolder == nullptr || !compareFunction.isValid())
            return -1;

        for (int i = 0; i < events.size(); ++i)
        {
            // The same holder is refilled for each element, so a function that keeps its first
            // argument sees it change with the next call.
            compareHolder->setMessage (events[i]);
            const juce::var args[2] = { juce::var (compareHolder.get()), value };
            juce::var result;

            // A call that fails counts as no match, and the search goes on.
            if (compareFunction.callSyncWithArgs (args, 2, &result).wasOk() && (bool) result)
                return i;
        }

        return -1;
    }

    if (!eventCompare)
        return -1;

    const auto& e = searched->getMessageCopy();

    for (int i = 0; i < events.size(); ++i)
        if (eventCompare (e, events[i]))
            return i;

    return -1;
}

// Copies out, not in: the stored event is written to the caller's holder and the stack stays as it
// is.
bool ScriptUnorderedStack::storeEvent (int index, V holder)
{
    auto* h = holderOf (holder);

    if (!isEventStack || h == nullptr || !juce::isPositiveAndBelow (index, events.size()))
        return false;

    h->setMessage (events[index]);
    return true;
}

// The holder is the search key and then receives the match: with EventId, a holder that shares
// only the id comes back with the whole stored event.
bool ScriptUnorderedStack::removeIfEqual (V holder)
{
    if (!isEventStack)
        return false;

    const auto i = indexOfMatchingEvent (holder);

    if (i == -1)
        return false;

    // Copied before the removal, which puts another element into slot i. The holder cannot be null
    // here, since a non-holder has already given -1.
    holderOf (holder)->setMessage (events[i]);
    return events.removeElement (i);
}

bool ScriptUnorderedStack::copyTo (V target)
{
    if (auto* array = target.getArray())
    {
        array->clearQuick();
        array->ensureStorageAllocated (size());

        for (int i = 0; i < size(); ++i)
        {
            if (isEventStack)
            {
                // One holder per event, so a script can change an entry without touching the stack
                // or the other entries.
                auto* copy = new ScriptingMessageHolder (getScriptProcessor());
                copy->setMessage (events[i]);
                array->add (juce::var (copy));
            }
            else
                array->add ((double) numbers[i]);
        }

        return true;
    }

    if (auto* buffer = VariantBuffer::fromVar (target))
    {
        // A buffer of at least size() samples takes the copy; the rest is zeroed. One of exactly
        // size() samples holds every number, so refusing it would be off by one.
        if (isEventStack || buffer->size() < numbers.size())
            return false;

        const juce::SpinLock::ScopedLockType sl (buffer->lock);
        auto* d = buffer->getWritePointer();

        // An empty buffer gets this far only when the stack is empty too; there is nothing to
        // write, yet the copy counts as done.
        if (buffer->size() > 0)
        {
            juce::FloatVectorOperations::clear (d, buffer->size());

            for (int i = 0; i < numbers.size(); ++i)
                d[i] = numbers[i];
        }

        return true;
    }

    if (auto* other = dynamic_cast<ScriptUnorderedStack*> (target.getObject()))
    {
        // Must come before the clearing below, which would empty the source before it is read.
        if (other == this)
            return true;

        if (other->isEventStack != isEventStack)
            return false;

        if (isEventStack)
        {
            other->events.clearQuick();

            for (const auto& e : events)
                other->events.insert (e);
        }
        else
        {
            // Filled through insert(), which refuses values already held: 1, 1, 2, possible after
            // writes through a view, arrives as 1, 2.
            other->numbers.clearQuick();

            for (auto n : numbers)
                other->numbers.insert (n);

            // The numbers were changed directly, not through insertNumber(), so the target's view
            // still has its old length.
            other->updateElementView();
        }

        return true;
    }

    return false;
}

juce::var ScriptUnorderedStack::getByIndex (int index) const
{
    // The index is limited to the slots, not to the count: -3 reads slot 0 and 500 reads slot 127.
    return (double) numbers[juce::jlimit (0, numSlots - 1, index)];
}

DebugInformationBase::Ptr ScriptUnorderedStack::getChildElement (int index)
{
    // Bounded by the number count in event mode too, in step with getNumChildElements().
    if (!juce::isPositiveAndBelow (index, numbers.size()))
        return nullptr;

    return new LambdaValueInformation (IndexedValue (*this, index),
                                       DebugHelpers::getArrayElementName (index).toString(), 2);
}

} // namespace vezu::ScriptingObjects
