// The MPE settings of MidiControllerAutomationHandler.

#include "processors/core/ProcessorHelpers.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/modulators/types/MPEModulator.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

namespace
{
const juce::Identifier enabledId ("Enabled");
const juce::Identifier mpeModulatorType ("MPEModulator");
const juce::Identifier typePropertyId ("Type");
const juce::Identifier intensityId ("Intensity");
const juce::Identifier idPropertyId ("ID");
const juce::Identifier childProcessorsId ("ChildProcessors");
} // namespace

using MPEData = MidiControllerAutomationHandler::MPEData;

const juce::Identifier MPEData::typeId (UserPresetIds::MPEData);

MPEData::Listener::~Listener() = default;

MPEData::MPEData (ModuleHost* host) : ControlledObject (host) {}

// The watcher is part of this object, so a modulator that lives on must not keep it as a delete
// listener.
MPEData::~MPEData()
{
    for (auto& c : connections)
        if (auto* p = c.get())
            p->removeDeleteListener (&watcher);
}

// Goes by the type id and not the class, which is why clear also handles modules that are no
// MPEModulator objects.
bool MPEData::isMPEModulator (const Processor* p)
{
    return p != nullptr && p->getType() == mpeModulatorType;
}

// Writes one child for each connection whose modulator still exists. What is stripped from its
// tree here has to match what reload puts back.
juce::ValueTree MPEData::exportAsValueTree() const
{
    juce::ValueTree v (typeId);
    v.setProperty (enabledId, isMpeEnabled(), nullptr);

    for (const auto& c : connections)
    {
        if (auto* p = c.get())
        {
            auto child = p->exportAsValueTree();

            // Every module tree starts with "EditorStates" and "ChildProcessors".
            child.removeChild (0, nullptr);
            // The second child has moved up to index 0 by now.
            child.removeChild (0, nullptr);
            child.removeProperty (typePropertyId, nullptr);
            child.removeProperty (intensityId, nullptr);
            v.addChild (child, -1, nullptr);
        }
    }

    return v;
}

// Keeps a deep copy, because ValueTree objects share their data and the reload may run after this
// call has returned. Without a synth chain reload runs at once; it then sets the mode but finds no
// modulator to connect.
void MPEData::restoreFromValueTree (const juce::ValueTree& v)
{
    storedState = v.createCopy();

    auto* host = getModuleHost();
    auto* chain = host != nullptr ? host->getMainSynthChain() : nullptr;

    if (chain == nullptr)
    {
        reload();
        return;
    }

    // The job may outlive this object, so it does nothing once the weak reference reads null.
    juce::WeakReference<Dispatchable> weakThis (this);

    host->killVoicesAndCall (
        chain,
        [weakThis] (Processor*)
        {
            if (auto* d = weakThis.get())
                static_cast<MPEData*> (d)->reload();

            return SafeFunctionCall::OK;
        },
        KillStateTypes::SampleLoadingThread);
}

// clear comes first, since it resets every MPE modulator in the chain and would otherwise wipe the
// values restored here. Each stored child is completed with what the export left out and matched
// by "ID"; a child without a matching modulator is skipped. Connections are made silently, and the
// other listeners get one DataReloaded instead of a call per modulator.
void MPEData::reload()
{
    clear();
    setMpeMode ((bool) storedState.getProperty (enabledId, false));

    for (const auto& stored : storedState)
    {
        // A ValueTree is a handle on shared data, so editing the child itself would alter
        // storedState.
        auto c = stored.createCopy();
        c.setProperty (typePropertyId, mpeModulatorType.toString(), nullptr);
        c.setProperty (intensityId, 1.0, nullptr);
        c.appendChild (juce::ValueTree (childProcessorsId), nullptr);

        if (auto* p = findMPEModulator (c.getProperty (idPropertyId).toString()))
        {
            p->restoreFromValueTree (c);
            addConnection (p, juce::dontSendNotification);
        }
    }

    sendAsyncNotification (nullptr, Notification::DataReloaded);
}

// Every call sends controller 74 at 64 and the pitch wheel at 8192, the centre of its 0 to 16383
// range. Listeners are called at once on the calling thread, but only if exchange returns a
// different old value: going from on to on sends the MIDI events and no mpeModeChanged.
void MPEData::setMpeMode (bool shouldBeEnabled)
{
    if (auto* host = getModuleHost())
    {
        host->addToKeyboardMidiInput (juce::MidiMessage::controllerEvent (1, 74, 64), 0);
        host->addToKeyboardMidiInput (juce::MidiMessage::pitchWheel (1, 8192), 0);
        host->markStateChanged();
    }

    if (enabled.exchange (shouldBeEnabled) != shouldBeEnabled)
    {
        const juce::ScopedLock sl (listenerLock);

        for (auto& l : listeners)
            if (auto* listener = l.get())
                listener->mpeModeChanged (shouldBeEnabled);
    }
}

// A null or already connected modulator is ignored, so a modulator has one entry and is watched
// once.
void MPEData::addConnection (Processor* modulator, juce::NotificationType n)
{
    if (modulator == nullptr || isConnected (modulator))
        return;

    modulator->addDeleteListener (&watcher);
    connections.add (modulator);

    // The modulator itself hears of it at once (it unbypasses itself), the others later.
    if (auto* own = dynamic_cast<Listener*> (modulator))
        own->mpeModulatorAssigned (modulator, true);

    // Only sendNotification asks for the others to hear of it.
    if (n == juce::sendNotification)
        sendAsyncNotification (modulator, Notification::ModulatorConnected);
}

// For a modulator that is not connected, the listeners only get mpeModulatorListChanged, at once.
// Otherwise the entry is removed before anyone is told, so isConnected already answers false in
// the callbacks. The modulator itself is told directly, and only while it is audio active; the
// queued notification leaves it out.
void MPEData::removeConnection (Processor* modulator)
{
    if (modulator == nullptr)
        return;

    if (!isConnected (modulator))
    {
        sendModulatorListChanged();
        return;
    }

    modulator->removeDeleteListener (&watcher);
    connections.removeFirstMatchingValue (modulator);

    if (auto* own = dynamic_cast<Listener*> (modulator); own != nullptr && modulator->isAudioActive())
        own->mpeModulatorAssigned (modulator, false);

    sendAsyncNotification (modulator, Notification::ModulatorDisconnected);
}

bool MPEData::isConnected (const Processor* p) const
{
    // An entry whose modulator was deleted reads null, so without this check a null argument would
    // match it.
    if (p == nullptr)
        return false;

    for (const auto& c : connections)
        if (c.get() == p)
            return true;

    return false;
}

Processor* MPEData::getConnectedModulator (int index) const
{
    return juce::isPositiveAndBelow (index, connections.size()) ? connections.getReference (index).get() : nullptr;
}

// An id that belongs to another kind of module gives null, so stored MPE data is not restored onto
// it.
Processor* MPEData::findMPEModulator (const juce::String& id) const
{
    auto* host = const_cast<MPEData*> (this)->getModuleHost();
    auto* chain = host != nullptr ? host->getMainSynthChain() : nullptr;

    if (chain == nullptr || id.isEmpty())
        return nullptr;

    auto* p = ProcessorHelpers::findProcessorById (chain, id);
    return isMPEModulator (p) ? p : nullptr;
}

juce::Array<juce::WeakReference<Processor>> MPEData::collectModulators() const
{
    juce::Array<juce::WeakReference<Processor>> result;
    auto* host = const_cast<MPEData*> (this)->getModuleHost();

    if (auto* chain = host != nullptr ? host->getMainSynthChain() : nullptr)
        for (auto& p : ProcessorHelpers::collectProcessorsOfType<Processor> (chain))
            if (isMPEModulator (p.get()))
                result.add (p);

    return result;
}

juce::StringArray MPEData::getListOfUnconnectedModulators (bool readableNames) const
{
    juce::StringArray ids;

    for (auto& m : collectModulators())
        if (auto* p = m.get(); p != nullptr && !isConnected (p))
            ids.add (readableNames ? getReadableName (p->getId()) : p->getId());

    return ids;
}

// Drops "MPE" and puts a space before a capital that does not follow another capital:
// "PitchMPEModulator1" becomes "PitchModulator1" and then "Pitch Modulator1", while "LFODepth"
// stays as it is.
juce::String MPEData::getReadableName (const juce::String& id)
{
    const auto stripped = id.replace ("MPE", "");
    juce::String result;
    juce::juce_wchar previous = 0;

    for (auto c : stripped)
    {
        if (result.isNotEmpty() && juce::CharacterFunctions::isUpperCase (c) &&
            !juce::CharacterFunctions::isUpperCase (previous))
            result << ' ';

        result << juce::String::charToString (c);
        previous = c;
    }

    return result;
}

// Bypasses the connected modulators and empties the list, then resets every MPE modulator in the
// chain, connected or not. It queues no MPE notification itself; reload and reset each send one of
// their own afterwards.
void MPEData::clear()
{
    for (auto& c : connections)
    {
        if (auto* p = c.get())
        {
            p->removeDeleteListener (&watcher);

            // Delivered at once, or its chain would go on rendering it until the next tick.
            p->setBypassed (true, juce::sendNotificationSync);

            // Its displays read the default value (attribute 4) again.
            p->getDispatcher().sendAttributeChange (4, dispatch::DispatchType::sendNotificationAsync);
        }
    }

    connections.clear();

    for (auto& m : collectModulators())
    {
        if (auto* mpe = dynamic_cast<MPEModulator*> (m.get()))
            mpe->resetToDefaults();
        else if (auto* p = m.get())
            for (int i = 0; i < p->getNumParameters(); ++i)
                p->setAttribute (i, p->getDefaultValue (i), juce::dontSendNotification);
    }
}

// Stores the flag directly instead of calling setMpeMode, so no MIDI events are sent and the host
// is not marked as changed here. Listeners get a queued ModeChanged even when the mode was off
// already.
void MPEData::reset()
{
    clear();
    enabled.store (false);
    sendAsyncNotification (nullptr, Notification::ModeChanged);
}

void MPEData::sendAsyncNotification (Processor* modulator, Notification kind)
{
    auto* host = getModuleHost();

    if (host == nullptr)
        return;

    // The modulator may be deleted before the job runs. For ModeChanged and DataReloaded it is
    // null from the start.
    juce::WeakReference<Processor> weakModulator (modulator);
    const bool aboutModulator = kind == Notification::ModulatorConnected || kind == Notification::ModulatorDisconnected;

    host->dispatchJob (this,
                       [weakModulator, kind, aboutModulator] (Dispatchable* d)
                       {
                           auto* self = static_cast<MPEData*> (d);
                           auto* m = weakModulator.get();

                           if (aboutModulator && m == nullptr)
                               return Dispatchable::Status::OK;

                           // The modulator's own part heard of it when it happened.
                           auto* own = dynamic_cast<Listener*> (m);
                           // The lock is held through the calls, so once removeListener has
                           // returned on another thread, this loop no longer calls that listener.
                           const juce::ScopedLock sl (self->listenerLock);

                           for (auto& l : self->listeners)
                           {
                               auto* listener = l.get();

                               if (listener == nullptr || listener == own)
                                   continue;

                               switch (kind)
                               {
                               case Notification::ModeChanged:
                                   // The mode is read on delivery, so after two quick changes
                                   // listeners get the latest value.
                                   listener->mpeModeChanged (self->isMpeEnabled());
                                   break;
                               case Notification::ModulatorConnected:
                                   listener->mpeModulatorAssigned (m, true);
                                   break;
                               case Notification::ModulatorDisconnected:
                                   listener->mpeModulatorAssigned (m, false);
                                   break;
                               case Notification::DataReloaded:
                                   listener->mpeDataReloaded();
                                   break;
                               }
                           }

                           return Dispatchable::Status::OK;
                       });
}

void MPEData::sendModulatorListChanged()
{
    const juce::ScopedLock sl (listenerLock);

    for (auto& l : listeners)
        if (auto* listener = l.get())
            listener->mpeModulatorListChanged();
}

// Listeners are held weakly and once: adding one twice leaves one entry but calls its
// mpeModeChanged both times.
void MPEData::addListener (Listener* l)
{
    if (l == nullptr)
        return;

    {
        const juce::ScopedLock sl (listenerLock);
        bool known = false;

        for (auto& existing : listeners)
            known = known || existing.get() == l;

        if (!known)
            listeners.add (l);
    }

    // Outside the lock, also for a listener added before: it starts in step with the mode. Without
    // this an MPE modulator made while MPE is off keeps its initial "on" flag and runs once connected.
    l->mpeModeChanged (isMpeEnabled());
}

// Also sweeps out entries whose listener was deleted without being removed.
void MPEData::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeIf ([l] (const juce::WeakReference<Listener>& w) { return w.get() == l || w.get() == nullptr; });
}

void MPEData::DeleteWatcher::processorDeleted (Processor* p)
{
    // Later entries move up: with three connections, losing index 1 puts the last one there. This
    // relies on weak references to p still resolving during the call, since an entry that already
    // reads null is not matched.
    data.connections.removeIf ([p] (const juce::WeakReference<Processor>& w) { return w.get() == p; });
    data.sendAsyncNotification (p, Notification::ModulatorDisconnected);
}

} // namespace vezu
