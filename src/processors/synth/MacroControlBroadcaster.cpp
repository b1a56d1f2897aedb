/*
 * Lets a fixed set of macros each move a list of module parameters or custom automation slots. A
 * value enters through setValue, is divided by 127 and mapped by every connection of that macro
 * into its own range. Each macro guards its list with a read-write lock; a value that meets a
 * writer is left for that writer to apply. Connections hold their module weakly, so one whose
 * module is gone stays listed but moves nothing. Listeners hear of added and removed connections,
 * and the whole state is stored in and read from a value tree.
 */
#include "processors/synth/MacroControlBroadcaster.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "processors/core/ProcessorHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace vezu
{

namespace
{
// These texts are the names in the stored tree; changing one makes existing saved states lose that
// property.
const juce::Identifier macroId ("macro");
const juce::Identifier nameId ("name");
const juce::Identifier valueId ("value");
const juce::Identifier midiCcId ("midi_cc");

const juce::Identifier controlledParameterId ("controlled_parameter");
const juce::Identifier idId ("id");
const juce::Identifier parameterId ("parameter");
const juce::Identifier parameterNameId ("parameter_name");
const juce::Identifier minId ("min");
const juce::Identifier maxId ("max");
const juce::Identifier lowId ("low");
const juce::Identifier highId ("high");
const juce::Identifier macroControlBroadcasterSkewId ("skew");
const juce::Identifier stepId ("step");
const juce::Identifier macroControlBroadcasterInvertedId ("inverted");
const juce::Identifier readOnlyId ("readonly");
const juce::Identifier macroControlBroadcasterConverterId ("converter");
} // namespace

const juce::Identifier MacroControlBroadcaster::macroControlsId ("macro_controls");

// MacroControlledParameterData ----------------------------------------------------------------

MacroControlBroadcaster::MacroControlledParameterData::MacroControlledParameterData (MacroControlBroadcaster& b)
    : broadcaster (b)
{
}

// Both ranges start as the full range. The id is copied so that the connection can still be named
// after its module has gone.
MacroControlBroadcaster::MacroControlledParameterData::MacroControlledParameterData (
    MacroControlBroadcaster& b, Processor* p, int index, const juce::String& name, const ValueToTextConverter& c,
    juce::NormalisableRange<double> range, bool isReadOnly)
    : broadcaster (b), processorId (p != nullptr ? p->getId() : juce::String()), parameterIndex (index),
      parameterName (name), converter (c), processor (p), totalRange (range), parameterRange (range),
      readOnly (isReadOnly)
{
}

MacroControlBroadcaster::MacroControlledParameterData::~MacroControlledParameterData()
{
    // Weak references must read null before the members go, so this comes first.
    masterReference.clear();
}

Processor* MacroControlBroadcaster::MacroControlledParameterData::getProcessor() const
{
    return processor.get();
}

juce::ValueTree MacroControlBroadcaster::MacroControlledParameterData::exportAsValueTree() const
{
    juce::ValueTree v (controlledParameterId);
    auto* p = processor.get();

    // Prefers the module's present id, which may have changed since the connection was made, and
    // falls back to the remembered one.
    v.setProperty (idId, p != nullptr ? p->getId() : processorId, nullptr);
    v.setProperty (parameterId, parameterIndex, nullptr);
    v.setProperty (parameterNameId, parameterName, nullptr);
    v.setProperty (minId, totalRange.start, nullptr);
    v.setProperty (maxId, totalRange.end, nullptr);
    v.setProperty (lowId, parameterRange.start, nullptr);
    v.setProperty (highId, parameterRange.end, nullptr);
    v.setProperty (macroControlBroadcasterSkewId, parameterRange.skew, nullptr);
    v.setProperty (stepId, parameterRange.interval, nullptr);
    v.setProperty (macroControlBroadcasterInvertedId, inverted, nullptr);
    v.setProperty (readOnlyId, readOnly, nullptr);
    // An inactive converter is stored as an empty text.
    v.setProperty (macroControlBroadcasterConverterId, converter.active ? converter.toString() : juce::String(),
                   nullptr);
    return v;
}

// Reads the stored fields first and then looks the module up, because the parameter can only be
// checked against a found module. The stored name outranks the stored index: the index is replaced
// when it names another parameter and the name is found elsewhere.
void MacroControlBroadcaster::MacroControlledParameterData::restoreFromValueTree (const juce::ValueTree& v)
{
    processorId = v.getProperty (idId, processorId).toString();
    parameterIndex = (int) v.getProperty (parameterId, -1);
    parameterName = v.getProperty (parameterNameId, juce::String()).toString();

    const auto skew = (double) v.getProperty (macroControlBroadcasterSkewId, 1.0);

    // A range the tree cannot describe (reversed, non-finite, skew not above 0) would feed
    // nonsense to every attribute the macro moves: such a connection sweeps 0..1.
    auto makeRange = [skew] (double start, double end, double step)
    {
        // A start equal to the end is refused as well: 5..5 becomes 0..1.
        if (!std::isfinite (start) || !std::isfinite (end) || start >= end)
            return juce::NormalisableRange<double> (0.0, 1.0);

        juce::NormalisableRange<double> r (start, end);
        r.skew = std::isfinite (skew) && skew > 0.0 ? skew : 1.0;
        r.interval = std::isfinite (step) && step > 0.0 ? step : 0.0;
        return r;
    };

    totalRange = makeRange ((double) v.getProperty (minId, 0.0), (double) v.getProperty (maxId, 1.0), 0.0);
    parameterRange = makeRange ((double) v.getProperty (lowId, 0.0), (double) v.getProperty (highId, 1.0),
                                (double) v.getProperty (stepId, 0.0));
    inverted = (bool) v.getProperty (macroControlBroadcasterInvertedId, false);
    readOnly = (bool) v.getProperty (readOnlyId, true);
    converter = ValueToTextConverter::fromString (
        v.getProperty (macroControlBroadcasterConverterId, juce::String()).toString());
    // Cleared before the lookup, so the connection is an attribute connection unless a slot with
    // the name turns up below.
    customAutomation = false;

    // The module tree's lookup (root first, depth first, none without a match): the macros'
    // description calls it Processor::findChildProcessorById, the slots' and the module tree's
    // summaries ProcessorHelpers::findProcessorById, which is the one the tree has.
    auto* p = ProcessorHelpers::findProcessorById (broadcaster.owner, processorId);
    processor = p;

    // Without a module the id, index and name stay as read, but setParameterValue and
    // matchesCustomAutomation do nothing.
    if (p == nullptr)
        return;

    // The index still fits the name, or there is no name to check it by.
    if (p->getIdentifierForParameterIndex (parameterIndex).toString() == parameterName || parameterName.isEmpty())
        return;

    // Slots are tried before attributes, so a name that exists as both becomes a slot connection.
    if (auto* targets = broadcaster.getCustomAutomationTargets();
        targets != nullptr && targets->isUsingCustomDataModel())
    {
        if (const auto slot = broadcaster.getCustomAutomationSlotIndex (parameterName); slot >= 0)
        {
            parameterIndex = slot;
            customAutomation = true;
            return;
        }
    }

    // The attribute may have moved to another index since the state was stored: a name saved at 3
    // and now found at 5 gives 5. Without a match the stored index stays.
    for (int i = 0; i < p->getNumAttributes(); ++i)
    {
        if (p->getIdentifierForParameterIndex (i).toString() == parameterName)
        {
            parameterIndex = i;
            return;
        }
    }
}

// Inversion happens before the range is applied. With a linear range of 0..200, a macro position
// of 0.25 gives 50, or 150 when inverted.
float MacroControlBroadcaster::MacroControlledParameterData::mapFromMacroValue (double normalisedValue) const
{
    const auto p = inverted ? 1.0 - normalisedValue : normalisedValue;
    return (float) parameterRange.convertFrom0to1 (juce::jlimit (0.0, 1.0, p));
}

void MacroControlBroadcaster::MacroControlledParameterData::setParameterValue (double normalisedValue)
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    const auto x = mapFromMacroValue (normalisedValue);

    // For a slot connection parameterIndex counts slots rather than the module's attributes, so it
    // must not reach setAttribute.
    if (customAutomation)
    {
        if (auto* targets = broadcaster.getCustomAutomationTargets();
            targets != nullptr && juce::isPositiveAndBelow (parameterIndex, targets->getNumCustomAutomationSlots()))
            targets->setCustomAutomationValue (parameterIndex, x);

        return;
    }

    // A restored index may name no attribute of the module (outside input).
    if (juce::isPositiveAndBelow (parameterIndex, p->getNumAttributes()))
        p->setAttribute (parameterIndex, x, juce::sendNotificationSync);
}

// Compares the id of the slot the index points to at present. A connection whose module is gone
// matches nothing.
bool MacroControlBroadcaster::MacroControlledParameterData::matchesCustomAutomation (const juce::Identifier& id) const
{
    if (!customAutomation || processor.get() == nullptr)
        return false;

    auto* targets = broadcaster.getCustomAutomationTargets();

    return targets != nullptr && juce::isPositiveAndBelow (parameterIndex, targets->getNumCustomAutomationSlots()) &&
           targets->getCustomAutomationSlotId (parameterIndex) == id.toString();
}

// MacroControlData ---------------------------------------------------------------------------

namespace
{
juce::String defaultMacroName (int index)
{
    // Names count from one: index 0 is "Macro 1".
    return "Macro " + juce::String (index + 1);
}
} // namespace

MacroControlBroadcaster::MacroControlData::MacroControlData (int i, MacroControlBroadcaster& b)
    : index (i), broadcaster (b), name (defaultMacroName (i))
{
}

MacroControlBroadcaster::MacroControlData::~MacroControlData()
{
    masterReference.clear();
}

// Runs f with the connection list locked for writing. The counter goes up before the lock is
// requested, so a setValue that fails to get its read lock can tell that a writer is there to take
// over the value. f must not call setValue's counterpart for other threads by waiting on them, as
// they may be waiting for this lock.
template <typename F> void MacroControlBroadcaster::MacroControlData::writeConnections (F&& f)
{
    numWriters.fetch_add (1);

    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        f();
    }

    // The counter must drop before valuePending is read. A setValue that still saw a writer has
    // already raised the flag, so the exchange below finds it; one that sees none tries again
    // itself. In the reverse order a value could be left to a writer that had already looked.
    numWriters.fetch_sub (1);

    // A value set while the list was locked for writing is applied here, by the writer.
    if (valuePending.exchange (false))
    {
        SimpleReadWriteLock::ScopedReadLock sl (lock);
        applyLatestValue();
    }
}

// The caller holds the list lock for reading, so no connection is deleted during the loop.
void MacroControlBroadcaster::MacroControlData::applyLatestValue()
{
    // Two threads may apply at once (the writer's deferred value and a new one from the audio
    // thread): whoever finishes after a newer value arrived applies again, so the last write
    // to the parameters is always the latest value.
    for (;;)
    {
        // The version is read before the value because setValue stores them the other way round. A
        // value that arrives after this point raises the version and causes another pass.
        const auto version = valueVersion.load();
        // Macro values run from 0 to 127 and connections take 0 to 1: 63.5 becomes 0.5.
        const auto a = (double) (value.load() / 127.0f);

        for (auto* c : parameters)
            c->setParameterValue (a);

        if (valueVersion.load() == version)
            return;
    }
}

// Stores the value first and then brings it to the connections. If another thread is writing to
// the list, it returns without waiting and the connections follow once that writer is done.
void MacroControlBroadcaster::MacroControlData::setValue (float v) noexcept
{
    value.store (v);
    valueVersion.fetch_add (1);

    for (;;)
    {
        // Raised before the lock is tried, and again on every round, so a writer finishing in
        // between finds the value waiting.
        valuePending.store (true);

        // With the lock switched off, or held for writing by this very thread, there is no other
        // writer to leave the value to, so it is applied at once.
        if (!lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread())
        {
            valuePending.store (false);
            SimpleReadWriteLock::ScopedReadLock rl (lock);
            applyLatestValue();
            return;
        }

        SimpleReadWriteLock::ScopedTryReadLock sl (lock);

        if (sl.holdsLock())
        {
            // Lowered before the value is applied: a newer value raising the flag meanwhile keeps
            // its mark.
            valuePending.store (false);
            applyLatestValue();
            return;
        }

        // The writer applies the latest value when it is done. Without one the try only met a
        // reader counting itself in, which takes a few instructions: try again.
        if (numWriters.load() > 0)
            return;
    }
}

int MacroControlBroadcaster::MacroControlData::getNumParameters() const
{
    SimpleReadWriteLock::ScopedReadLock sl (lock);
    return parameters.size();
}

// Gives null for a position outside the list. The lock covers only the lookup, so the pointer is
// good only until the connection is removed; getParameterList hands out weak references instead.
MacroControlBroadcaster::MacroControlledParameterData*
MacroControlBroadcaster::MacroControlData::getParameter (int position) const
{
    SimpleReadWriteLock::ScopedReadLock sl (lock);
    return parameters[position];
}

juce::Array<juce::WeakReference<MacroControlBroadcaster::MacroControlledParameterData>>
MacroControlBroadcaster::MacroControlData::getParameterList() const
{
    juce::Array<juce::WeakReference<MacroControlledParameterData>> list;
    SimpleReadWriteLock::ScopedReadLock sl (lock);

    for (auto* c : parameters)
        list.add (c);

    return list;
}

// A null module matches any, and the first connection with the name is taken.
MacroControlBroadcaster::MacroControlledParameterData*
MacroControlBroadcaster::MacroControlData::getParameterWithName (const juce::String& n, Processor* p) const
{
    SimpleReadWriteLock::ScopedReadLock sl (lock);

    for (auto* c : parameters)
        if (c->getParameterName() == n && (p == nullptr || c->getProcessor() == p))
            return c;

    return nullptr;
}

// True when this thread is in the middle of telling listeners about this macro. Changes from other
// threads pass and wait for the lock as usual. The text completes the console message.
bool MacroControlBroadcaster::MacroControlData::isChangeRefused (const char* what) const
{
    if (notifyingThread.load() != juce::Thread::getCurrentThreadId())
        return false;

    // Removal messages go out while the list is locked for reading: a write from inside the
    // listener would wait for itself.
    jassertfalse;

    if (auto* host = broadcaster.host)
        host->writeToConsole (juce::String ("A macro connection listener must not ") + what + " connections of " +
                                  name + " while it is told of a change there",
                              1);

    return true;
}

// Appends a connection without looking for an existing one to the same parameter;
// addControlledParameter clears those first. A null module adds nothing.
void MacroControlBroadcaster::MacroControlData::addParameter (Processor* p, int parameterIndex,
                                                              const juce::String& parameterName,
                                                              const ValueToTextConverter& converter,
                                                              juce::NormalisableRange<double> range, bool readOnly,
                                                              bool isCustomAutomation, dispatch::DispatchType n)
{
    if (p == nullptr || isChangeRefused ("add"))
        return;

    if (broadcaster.isMacroExclusiveMode())
    {
        // In exclusive mode a macro holds one connection, so all present positions go first: 0, 1
        // and 2 for three connections.
        juce::Array<int> all;

        for (int i = 0; i < getNumParameters(); ++i)
            all.add (i);

        removeParameters (all, dispatch::sendNotificationAsync);
    }

    // Built before the lock is taken to keep the write section short. The list owns the object
    // from the add onwards.
    auto* c =
        new MacroControlledParameterData (broadcaster, p, parameterIndex, parameterName, converter, range, readOnly);
    c->setIsCustomAutomation (isCustomAutomation);

    writeConnections ([this, c] { parameters.add (c); });

    // Sent after the write lock is released, so a listener can already find the new connection and
    // read the list.
    broadcaster.sendMacroConnectionChangeMessage (index, p, parameterIndex, true, n);
}

MacroControlBroadcaster::MacroControlledParameterData*
MacroControlBroadcaster::MacroControlData::getParameterWithProcessorAndIndex (const Processor* p,
                                                                              int parameterIndex) const
{
    // Without this check a null module would match connections whose own module has gone.
    if (p == nullptr)
        return nullptr;

    SimpleReadWriteLock::ScopedReadLock sl (lock);

    for (auto* c : parameters)
        if (c->getProcessor() == p && c->getParameter() == parameterIndex)
            return c;

    return nullptr;
}

bool MacroControlBroadcaster::MacroControlData::hasParameter (const Processor* p, int parameterIndex) const
{
    return getParameterWithProcessorAndIndex (p, parameterIndex) != nullptr;
}

// A position outside the list counts as dangling too.
bool MacroControlBroadcaster::MacroControlData::isDanglingParameter (int position) const
{
    SimpleReadWriteLock::ScopedReadLock sl (lock);
    auto* c = parameters[position];
    return c == nullptr || c->getProcessor() == nullptr;
}

// Works in two passes: positions are turned into pointers and listeners are told under the read
// lock, then the connections are taken out under the write lock. Pointers are needed because
// positions shift: removing 1 and 2 one by one from A, B, C, D would take B and D instead of B and
// C.
void MacroControlBroadcaster::MacroControlData::removeParameters (const juce::Array<int>& positions,
                                                                  dispatch::DispatchType n)
{
    if (positions.isEmpty() || isChangeRefused ("remove"))
        return;

    juce::Array<MacroControlledParameterData*> toRemove;

    {
        SimpleReadWriteLock::ScopedReadLock sl (lock);

        for (auto pos : positions)
        {
            auto* c = parameters[pos];

            // Positions outside the list and repeated ones are skipped, so no connection is
            // reported or removed twice.
            if (c == nullptr || toRemove.contains (c))
                continue;

            toRemove.add (c);

            // A synchronous listener hears of the removal while the connection is still listed.
            // Connections without a living module go silently.
            if (auto* p = c->getProcessor())
            {
                p->sendOtherChangeMessage (Processor::MacroChange, juce::sendNotificationAsync);
                broadcaster.sendMacroConnectionChangeMessage (index, p, c->getParameter(), false, n);
            }
        }
    }

    // Declared outside the write section so that the connections are deleted after the lock is
    // released.
    juce::OwnedArray<MacroControlledParameterData> removed;

    writeConnections (
        [&]
        {
            for (auto* c : toRemove)
            {
                // False keeps the list from deleting the object, which the other array takes over.
                parameters.removeObject (c, false);
                removed.add (c);
            }
        });
}

void MacroControlBroadcaster::MacroControlData::removeParameter (int position, dispatch::DispatchType n)
{
    removeParameters ({ position }, n);
}

// Removes the first connection that fits the name. A slot connection is compared by slot index and
// ignores the module argument; an attribute connection is compared by name, and by module unless p
// is null.
void MacroControlBroadcaster::MacroControlData::removeParameter (const juce::String& n, Processor* p,
                                                                 dispatch::DispatchType type)
{
    const auto slot = broadcaster.getCustomAutomationSlotIndex (n);
    int position = -1;

    {
        SimpleReadWriteLock::ScopedReadLock sl (lock);

        for (int i = 0; i < parameters.size(); ++i)
        {
            auto* c = parameters[i];
            const bool matches = c->isCustomAutomation()
                                     ? slot != -1 && slot == c->getParameter()
                                     : (p == nullptr || p == c->getProcessor()) && c->getParameterName() == n;

            if (matches)
            {
                position = i;
                break;
            }
        }
    }

    // The read lock is released by now, which removeParameters needs in order to write.
    if (position != -1)
        removeParameters ({ position }, type);
}

void MacroControlBroadcaster::MacroControlData::removeAllParametersWithProcessor (Processor* p,
                                                                                  dispatch::DispatchType n)
{
    juce::Array<int> positions;

    {
        SimpleReadWriteLock::ScopedReadLock sl (lock);

        // A null module collects nothing, so connections whose module has gone are not swept up by
        // accident; the empty list then ends removeParameters at once.
        for (int i = 0; i < parameters.size(); ++i)
            if (p != nullptr && parameters[i]->getProcessor() == p)
                positions.add (i);
    }

    removeParameters (positions, n);
}

juce::ValueTree MacroControlBroadcaster::MacroControlData::exportAsValueTree() const
{
    juce::ValueTree v (macroId);
    v.setProperty (nameId, name, nullptr);
    v.setProperty (valueId, (double) value.load(), nullptr);
    v.setProperty (midiCcId, midiController, nullptr);

    SimpleReadWriteLock::ScopedReadLock sl (lock);

    // Connections without a living module are not stored, so positions after a reload can be lower
    // than before.
    for (auto* c : parameters)
        if (c->getProcessor() != nullptr)
            v.addChild (c->exportAsValueTree(), -1, nullptr);

    return v;
}

// Replaces value, name, controller and connections, and sends no connection messages;
// loadMacrosFromValueTree does that around the call.
void MacroControlBroadcaster::MacroControlData::restoreFromValueTree (const juce::ValueTree& v)
{
    value.store (0.0f);

    // With frontend macros the name is not taken from the tree.
    if (!broadcaster.isUsingFrontendMacros())
        name = v.getProperty (nameId, defaultMacroName (index)).toString();

    const auto stored = (double) v.getProperty (valueId, 0.0);
    // The old list is still in place here, so loadMacrosFromValueTree sends the value once more
    // after the swap to reach the new connections.
    setValue (std::isfinite (stored) ? (float) stored : 0.0f);
    midiController = (int) v.getProperty (midiCcId, -1);

    // Filled without the lock, because restoring each child searches the module tree. Readers see
    // either the old list or the complete new one.
    juce::OwnedArray<MacroControlledParameterData> newList;

    for (const auto& child : v)
    {
        auto* c = newList.add (new MacroControlledParameterData (broadcaster));
        c->restoreFromValueTree (child);
    }

    // The old connections go when newList does, after the lock is released.
    writeConnections ([&] { parameters.swapWith (newList); });
}

// MacroControlBroadcaster ---------------------------------------------------------------------

MacroControlBroadcaster::MacroControlBroadcaster (Processor* ownerChain, ModuleHost* mc) : owner (ownerChain), host (mc)
{
    for (int i = 0; i < numMacros; ++i)
        macroControls.add (new MacroControlData (i, *this));
}

MacroControlBroadcaster::~MacroControlBroadcaster()
{
    // Cleared first, so messages still queued by callAsync find a null reference and do nothing.
    masterReference.clear();
    macroControls.clear();
}

MacroControlBroadcaster::MacroControlData* MacroControlBroadcaster::getMacroControlData (int index)
{
    // An index outside the list gives null, which callers have to check.
    return macroControls[index];
}

const MacroControlBroadcaster::MacroControlData* MacroControlBroadcaster::getMacroControlData (int index) const
{
    return macroControls[index];
}

// Moves an attribute to a macro: existing attribute connections are looked for in every macro, the
// target included, before the new one is added.
void MacroControlBroadcaster::addControlledParameter (int macroIndex, const juce::String& processorId,
                                                      int parameterIndex, const juce::String& parameterName,
                                                      const ValueToTextConverter& converter,
                                                      juce::NormalisableRange<double> range)
{
    auto* target = getMacroControlData (macroIndex);
    auto* p = ProcessorHelpers::findProcessorById (owner, processorId);

    // Checked before anything is removed, so a wrong macro index or module id leaves the present
    // connection alone.
    if (target == nullptr || p == nullptr)
        return;

    for (auto* m : macroControls)
    {
        int position = -1;

        {
            SimpleReadWriteLock::ScopedReadLock sl (m->lock);

            // A slot connection is another target even when its slot index equals the
            // attribute index: taking it too would drop a connection nobody asked to move.
            for (int i = 0; i < m->parameters.size(); ++i)
            {
                auto* c = m->parameters[i];

                if (!c->isCustomAutomation() && c->getProcessor() == p && c->getParameter() == parameterIndex)
                {
                    position = i;
                    break;
                }
            }
        }

        // Called outside the block above, since removal needs the write lock that the read lock
        // would hold up.
        if (position != -1)
            m->removeParameter (position, dispatch::sendNotificationAsync);
    }

    // The two flags make the connection read-only and mark it as an attribute rather than a slot.
    target->addParameter (p, parameterIndex, parameterName, converter, range, true, false,
                          dispatch::sendNotificationSync);

    p->sendOtherChangeMessage (Processor::MacroChange, juce::sendNotificationAsync);
    sendMacroChangeMessage();
}

// Slot connections are left out, as their index could equal an attribute index by chance. The
// first macro with a match wins, and -1 means none.
int MacroControlBroadcaster::getMacroIndexForParameter (const Processor* p, int parameterIndex) const
{
    for (auto* m : macroControls)
    {
        SimpleReadWriteLock::ScopedReadLock sl (m->lock);

        for (auto* c : m->parameters)
            if (!c->isCustomAutomation() && c->getProcessor() != nullptr && c->getProcessor() == p &&
                c->getParameter() == parameterIndex)
                return m->getMacroIndex();
    }

    return -1;
}

// The counterpart for slots: the first macro with a connection to the slot id, or -1.
int MacroControlBroadcaster::getMacroIndexForCustomAutomation (const juce::Identifier& slotId) const
{
    for (auto* m : macroControls)
    {
        SimpleReadWriteLock::ScopedReadLock sl (m->lock);

        for (auto* c : m->parameters)
            if (c->matchesCustomAutomation (slotId))
                return m->getMacroIndex();
    }

    return -1;
}

void MacroControlBroadcaster::addMacroConnectionListener (MacroConnectionListener* l)
{
    const juce::ScopedLock sl (listenerLock);

    // Adding a listener twice would tell it twice of each change.
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void MacroControlBroadcaster::removeMacroConnectionListener (MacroConnectionListener* l)
{
    const juce::ScopedLock sl (listenerLock);

    // Runs backwards so that a removal does not shift the entries still to be visited.
    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference (i).get() == l)
            listeners.remove (i);

    listeners.minimiseStorageOverheads();
}

void MacroControlBroadcaster::sendMacroConnectionChangeMessage (int macroIndex, Processor* p, int parameterIndex,
                                                                bool wasAdded, dispatch::DispatchType n)
{
    if (n == dispatch::dontSendNotification)
        return;

    // The asynchronous form posts a call that comes back here as a synchronous one on the message
    // thread. Weak references cover the wait: if the broadcaster or the module has gone by then,
    // the message is dropped.
    if (n == dispatch::sendNotificationAsync)
    {
        juce::WeakReference<MacroControlBroadcaster> safeThis (this);
        juce::WeakReference<Processor> safeProcessor (p);

        juce::MessageManager::callAsync (
            [safeThis, safeProcessor, macroIndex, parameterIndex, wasAdded]()
            {
                if (safeThis != nullptr && safeProcessor != nullptr)
                    safeThis->sendMacroConnectionChangeMessage (macroIndex, safeProcessor.get(), parameterIndex,
                                                                wasAdded, dispatch::sendNotificationSync);
            });

        return;
    }

    // Marks this thread as notifying for the macro, which is what isChangeRefused tests. The
    // earlier mark is kept and put back, so a message sent from inside another one does not lift
    // the outer guard.
    auto* macro = getMacroControlData (macroIndex);
    const auto previous =
        macro != nullptr ? macro->notifyingThread.exchange (juce::Thread::getCurrentThreadId()) : nullptr;

    {
        // Listeners are called with the lock held, so adding or removing one on another thread
        // waits until all have been told.
        const juce::ScopedLock sl (listenerLock);

        for (auto& l : listeners)
            if (auto* listener = l.get())
                listener->macroConnectionChanged (macroIndex, p, parameterIndex, wasAdded);
    }

    if (macro != nullptr)
        macro->notifyingThread.store (previous);
}

// Records the connections now and reports them later. Loading relies on this: the removal report
// has to describe the old lists although they are replaced before the message runs.
void MacroControlBroadcaster::sendMacroConnectionChangeMessageForAll (bool wasAdded)
{
    struct Entry
    {
        int macroIndex;
        juce::WeakReference<Processor> processor;
        int parameterIndex;
    };

    std::vector<Entry> entries;

    for (auto* m : macroControls)
    {
        SimpleReadWriteLock::ScopedReadLock sl (m->lock);

        for (auto* c : m->parameters)
            entries.push_back ({ m->getMacroIndex(), c->getProcessor(), c->getParameter() });
    }

    if (entries.empty())
        return;

    juce::WeakReference<MacroControlBroadcaster> safeThis (this);

    juce::MessageManager::callAsync (
        [safeThis, entries = std::move (entries), wasAdded]()
        {
            if (safeThis == nullptr)
                return;

            for (const auto& e : entries)
            {
                // A module deleted since the record was made is passed over.
                if (auto* p = e.processor.get())
                {
                    const juce::ScopedLock sl (safeThis->listenerLock);

                    for (auto& l : safeThis->listeners)
                        if (auto* listener = l.get())
                            listener->macroConnectionChanged (e.macroIndex, p, e.parameterIndex, wasAdded);
                }
            }
        });
}

void MacroControlBroadcaster::saveMacrosToValueTree (juce::ValueTree& v) const
{
    juce::ValueTree macros (macroControlsId);

    // Macros are written in index order without an index of their own, and loading matches them by
    // position.
    for (auto* m : macroControls)
        macros.addChild (m->exportAsValueTree(), -1, nullptr);

    v.addChild (macros, -1, nullptr);
}

// The order matters: the old connections are recorded for the removal message, the lists are
// replaced, and the new ones are recorded for the added message. A tree without a macro section
// leaves the macros as they are.
void MacroControlBroadcaster::loadMacrosFromValueTree (const juce::ValueTree& v, bool loadMacroValues)
{
    const auto macros = v.getChildWithName (macroControlsId);

    if (macros.isValid())
    {
        sendMacroConnectionChangeMessageForAll (false);

        // Surplus children are ignored; with fewer children than macros, the remaining macros keep
        // their state.
        for (int i = 0; i < juce::jmin (numMacros, macros.getNumChildren()); ++i)
            macroControls[i]->restoreFromValueTree (macros.getChild (i));

        sendMacroConnectionChangeMessageForAll (true);

        // Pushes every value again now that all the lists are in place, so the restored
        // connections take their macro's position.
        for (auto* m : macroControls)
        {
            m->setValue (m->getCurrentValue());
            sendMacroChangeMessage();
            refreshHostDisplay();
        }
    }

    if (loadMacroValues)
        loadMacroValuesFromValueTree (v);
}

// Sets only the values, which moves the connected parameters; names, controllers and connections
// stay.
void MacroControlBroadcaster::loadMacroValuesFromValueTree (const juce::ValueTree& v)
{
    const auto macros = v.getChildWithName (macroControlsId);

    if (!macros.isValid())
        return;

    for (int i = 0; i < juce::jmin (numMacros, macros.getNumChildren()); ++i)
    {
        const auto stored = (double) macros.getChild (i).getProperty (valueId, 0.0);
        // A missing or non-finite value becomes 0.
        macroControls[i]->setValue (std::isfinite (stored) ? (float) stored : 0.0f);
        sendMacroChangeMessage();
    }
}

void MacroControlBroadcaster::resetMacro (int index)
{
    auto* m = getMacroControlData (index);

    if (m == nullptr)
        return;

    // The defaults come from exporting a newly made macro with the same index, so they are defined
    // in one place. It has no connections, so restoring from it also drops the present ones,
    // without telling the connection listeners.
    const MacroControlData fresh (index, *this);
    m->restoreFromValueTree (fresh.exportAsValueTree());
    sendMacroChangeMessage();
}

void MacroControlBroadcaster::clearAllMacroControls()
{
    for (int i = 0; i < numMacros; ++i)
        resetMacro (i);
}

void MacroControlBroadcaster::removeAllConnectionsOf (Processor* p, dispatch::DispatchType n)
{
    // The owner itself is excluded, so its connections stay.
    if (p == nullptr || p == owner)
        return;

    for (auto* m : macroControls)
        m->removeAllParametersWithProcessor (p, n);

    // Sent once after all macros have been searched, even when none had a connection to the
    // module.
    sendMacroChangeMessage();
}

// Gives the first slot with the id, or -1 when there are no targets, the id is empty or nothing
// matches.
int MacroControlBroadcaster::getCustomAutomationSlotIndex (const juce::String& slotId) const
{
    if (auto* targets = getCustomAutomationTargets(); targets != nullptr && slotId.isNotEmpty())
        for (int i = 0; i < targets->getNumCustomAutomationSlots(); ++i)
            if (targets->getCustomAutomationSlotId (i) == slotId)
                return i;

    return -1;
}

void MacroControlBroadcaster::sendMacroChangeMessage()
{
    if (owner != nullptr)
        owner->sendOtherChangeMessage (Processor::MacroChange, juce::sendNotificationAsync);
}

// The index must lie in 0 to numMacros - 1. The value is applied for every notification type; the
// type only decides who is told: the asynchronous one informs the owner, sendNotification the host
// display as well, and others nobody.
void MacroControlBroadcaster::setMacroControl (int index, float value, dispatch::DispatchType n)
{
    jassert (juce::isPositiveAndBelow (index, numMacros));
    macroControls[index]->setValue (value);

    if (n == dispatch::sendNotificationAsync || n == dispatch::sendNotification)
        sendMacroChangeMessage();

    if (n == dispatch::sendNotification)
        refreshHostDisplay();
}

void MacroControlBroadcaster::HostDisplayUpdater::handleAsyncUpdate()
{
    // The module host need not be a plugin processor; when it is not, there is no display to
    // refresh.
    if (auto* plugin = dynamic_cast<juce::AudioProcessor*> (broadcaster.host))
        plugin->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
}

} // namespace vezu
