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
send_guard::Scope::Scope (send_guard& g) noexcept
{
    auto* self = juce::Thread::getCurrentThreadId();

    // Only this thread ever writes its own id, so a relaxed look finds it if it is there.
    for (auto& s : g.senders)
        if (s.load (std::memory_order_relaxed) == self)
            return;

    for (auto& s : g.senders)
    {
        void* expected = nullptr;

        if (s.compare_exchange_strong (expected, self, std::memory_order_acquire, std::memory_order_relaxed))
        {
            slot = &s;
            return;
        }
    }
}

send_guard::Scope::~Scope()
{
    if (slot != nullptr)
        slot->store (nullptr, std::memory_order_release);
}

//==============================================================================
dynamic_base_holder::~dynamic_base_holder() = default;

void dynamic_base_holder::call (double value)
{
    const send_guard::Scope guard (sending);

    if (!guard.maySend())
        return;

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

    // A target in a ring with this holder sends back into it: that value stops here.
    const send_guard::Scope guard (sending);
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);

    if (base != nullptr && guard.maySend())
        base->call (lastValue.load());
}

} // namespace radedodade::parameter
