#include "control/SignalSource.h"

#include "runtime/events/VezuEvent.h"

namespace radedodade::modulation
{

ModulationSignal SignalSource::getSignal (int index, const vezu::VezuEvent& e, bool polyphonic) const noexcept
{
    if (!juce::isPositiveAndBelow (index, numSlots))
        return {};

    const auto& s = slots[(size_t) index];
    return s.isEmpty() ? ModulationSignal() : s.function (s.context, e, polyphonic);
}

} // namespace radedodade::modulation

namespace vezu::runtime_target
{

template <typename ValueType> void typed_target<ValueType>::connectToSource (bool add, source_base* s)
{
    if (s == nullptr)
        return;

    if (add)
    {
        // A source with the connected one's hash is ignored (the connected one keeps the
        // target); one of another hash replaces it, which lets go of this first.
        if (auto* old = connectedSource)
        {
            if (s->getRuntimeHash() == old->getRuntimeHash())
                return;

            connectedSource = nullptr;
            old->disconnectTarget (this);
            onValue ({});
        }

        connectedSource = s;

        if (!s->connectTarget (this))
            connectedSource = nullptr;
    }
    else if (s == connectedSource && s->disconnectTarget (this))
    {
        connectedSource = nullptr;
        // The old table's objects belong to the source: nothing of it is read any more.
        onValue ({});
    }
}

template <typename ValueType> void typed_target<ValueType>::disconnectFromSource()
{
    if (auto* s = connectedSource)
    {
        connectedSource = nullptr;
        s->disconnectTarget (this);
    }
}

template <typename ValueType> void typed_target<ValueType>::onSourceDeleted (source_base* s)
{
    if (s != connectedSource)
        return;

    connectedSource = nullptr;
    onValue ({});
}

template struct typed_target<radedodade::modulation::SignalSource>;

signal_source_list::~signal_source_list()
{
    TargetList toTell;

    {
        const juce::ScopedLock sl (lock);
        toTell = targets;
        targets.clear();
    }

    for (auto* t : toTell)
        t->onSourceDeleted (this);
}

bool signal_source_list::connectTarget (typed_target<radedodade::modulation::SignalSource>* target)
{
    radedodade::modulation::SignalSource copy;

    {
        const juce::ScopedLock sl (lock);

        // A full list refuses the target without handing it the table: one not kept is never
        // told when the source goes, and would read its freed buffers.
        if (target == nullptr || !targets.insert (target))
            return false;

        copy = table;
    }

    target->onValue (copy);
    return true;
}

bool signal_source_list::disconnectTarget (typed_target<radedodade::modulation::SignalSource>* target)
{
    const juce::ScopedLock sl (lock);
    // The last entry takes its place.
    return targets.remove (target);
}

void signal_source_list::setTable (const radedodade::modulation::SignalSource& newTable)
{
    const juce::ScopedLock sl (lock);
    table = newTable;

    for (auto* t : targets)
        t->onValue (table);
}

radedodade::modulation::SignalSource signal_source_list::getTable() const
{
    const juce::ScopedLock sl (lock);
    return table;
}

int signal_source_list::getNumTargets() const
{
    const juce::ScopedLock sl (lock);
    return targets.size();
}

} // namespace vezu::runtime_target
