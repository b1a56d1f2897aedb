#include "radedodade/core/DynamicParameter.h"

namespace radedodade::parameter
{

dynamic_base::~dynamic_base()
{
    masterReference.clear();
}

void dynamic_base::call (double value)
{
    lastValue = value;

    if (obj != nullptr && f != nullptr)
        f (obj, value);
}

void dynamic_base::updateRange (const juce::ValueTree& tree)
{
    range = readRangeFromTree (tree, RangeIdSet::RadedodadeIds);
    range.updateIdentity();
}

//==============================================================================
dynamic_base_holder::~dynamic_base_holder() = default;

void dynamic_base_holder::call (double value)
{
    lastValue = value;

    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A swap of the target holds the lock: it forwards this value once it is done.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread() && lock.isEnabled())
    {
        sentDuringSwap.store (true);
        return;
    }

    if (base != nullptr)
        base->call (value);
}

double dynamic_base_holder::getDisplayValue() const
{
    if (base != nullptr)
        return base->getDisplayValue();

    return lastValue;
}

ParameterRange dynamic_base_holder::getRange() const
{
    if (base != nullptr)
        return base->getRange();

    return {};
}

void dynamic_base_holder::updateRange (const juce::ValueTree& tree)
{
    if (!ignoreRangeUpdates && base != nullptr)
        base->updateRange (tree);
}

void dynamic_base_holder::setParameter (NodeBase*, dynamic_base::Ptr newTarget)
{
    if (auto* other = dynamic_cast<dynamic_base_holder*> (newTarget.get());
        other != nullptr && other->ignoreRangeUpdates)
        newTarget = other->base;

    const auto carried = getDisplayValue();
    dynamic_base::Ptr old;
    sentDuringSwap.store (false);

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        old = base;
        base = newTarget;
    }

    // The old target is released outside the lock. A value sent meanwhile is the newer one.
    old = nullptr;

    if (!sentDuringSwap.exchange (false))
        lastValue = carried;

    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);

    if (base != nullptr)
        base->call (lastValue.load());
}

} // namespace radedodade::parameter
