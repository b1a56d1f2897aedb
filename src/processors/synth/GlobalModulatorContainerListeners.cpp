// Who hears of the global modulators' values besides their targets: value listeners per
// modulator kind, and the parameter connections a control asks about when it is pressed.

#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/modulators/Modulator.h"

namespace vezu
{

// Changes the lists under the write lock. Two entries count as the same when modulator and owner
// both match, so the callback is not compared. Passing a null modulator with add does nothing;
// without add it takes out the owner's entries whose modulator has been deleted, since their weak
// references read null too.
void GlobalModulatorContainer::addOrRemoveValueListener (Processor* modulator, const ValueListener& listener, bool add)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (valueListenerLock);

        const auto sameEntry = [&] (const ValueListenerEntry& e)
        { return e.modulator.get() == modulator && e.listener.owner == listener.owner; };

        if (add)
        {
            // Whatever is neither a voice start nor an envelope modulator lands in the
            // time-variant list.
            auto& list = dynamic_cast<VoiceStartModulator*> (modulator) != nullptr ? voiceStartListeners
                         : dynamic_cast<EnvelopeModulator*> (modulator) != nullptr ? envelopeListeners
                                                                                   : timeVariantListeners;

            // A second add for the same pair keeps the first callback; remove the entry before
            // adding a changed one.
            if (modulator != nullptr && std::find_if (list.begin(), list.end(), sameEntry) == list.end())
                list.push_back ({ modulator, listener });
        }
        else
        {
            for (auto* list : { &voiceStartListeners, &envelopeListeners, &timeVariantListeners })
                list->erase (std::remove_if (list->begin(), list->end(), sameEntry), list->end());
        }

        // Recomputed from the list inside the lock, so two changes at once cannot leave the flag
        // describing the older list.
        voiceStartHook.store (!voiceStartListeners.empty(), std::memory_order_release);
    }
}

int GlobalModulatorContainer::getNumValueListeners() const
{
    SimpleReadWriteLock::ScopedReadLock sl (valueListenerLock);
    return (int) (voiceStartListeners.size() + envelopeListeners.size() + timeVariantListeners.size());
}

void GlobalModulatorContainer::sendVoiceStartToValueListeners (const Processor* modulator, const VezuEvent& e) noexcept
{
    // The audio thread does not wait for a listener being added: that voice start goes unheard.
    SimpleReadWriteLock::ScopedTryReadLock sl (valueListenerLock);

    if (!sl.holdsLock())
        return;

    // The callbacks run with the read lock held, so they must not call addOrRemoveValueListener,
    // which needs the write side.
    for (auto& entry : voiceStartListeners)
        if (auto* m = entry.modulator.get(); m == modulator && entry.listener.callback)
            entry.listener.callback (m, e);
}

void GlobalModulatorContainer::prepareParameterConnections (int numSamples)
{
    // A block connection gets room for numSamples values, other kinds for one; old contents are
    // cleared.
    for (auto& c : parameterConnections)
        c->values.setSize (1, c->kind == 1 ? numSamples : 1, false, true, true);
}

Processor* GlobalModulatorContainer::findModulatorForParameter (const Processor* processor, int parameterIndex) const
{
    if (processor == nullptr)
        return nullptr;

    for (const auto& c : parameterConnections)
        for (const auto& t : c->targets)
            if (t.parameterIndex == parameterIndex && t.processor.get() == processor)
                return c->modulator.get();

    return nullptr;
}

} // namespace vezu
