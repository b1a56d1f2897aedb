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

namespace
{
typed_target<radedodade::modulation::SignalSource>* asSignalReader (target_base* t) noexcept
{
    return dynamic_cast<typed_target<radedodade::modulation::SignalSource>*> (t);
}
} // namespace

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

connection signal_source_list::createConnection()
{
    auto c = source_base::createConnection();
    c.connectFunction = [] (source_base* s, target_base* t)
    {
        auto* reader = asSignalReader (t);
        return reader != nullptr && static_cast<signal_source_list*> (s)->connectTarget (reader);
    };
    c.disconnectFunction = [] (source_base* s, target_base* t)
    {
        auto* reader = asSignalReader (t);
        return reader != nullptr && static_cast<signal_source_list*> (s)->disconnectTarget (reader);
    };
    return c;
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
