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
namespace
{
// Each thread takes its stamps in batches, so opening a send touches nothing shared.
constexpr std::uint64_t stampBatch = 1024;
std::atomic<std::uint64_t> stampSource{ 0 };
} // namespace

std::uint64_t send_scope::takeStamps (thread_state& s) noexcept
{
    s.next = stampSource.fetch_add (stampBatch, std::memory_order_relaxed) + 1;
    s.end = s.next + stampBatch;
    return s.next++;
}

//==============================================================================
dynamic_base_holder::~dynamic_base_holder()
{
    if (base != nullptr)
        send_scope::addConnections (-1);
}

void dynamic_base_holder::call (double value)
{
    const send_scope send;

    // Back round a ring into a holder still sending: the ring ends here.
    if (isInside (send))
        return;

    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A swap of the target holds the lock: it forwards this value once it is done.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread() && lock.isEnabled())
    {
        lastValue = value;
        sentDuringSwap.store (true);
        return;
    }

    if (base == nullptr)
    {
        lastValue = value;
        return;
    }

    if (!send.deliver())
        return;

    lastValue = value;
    const sending_mark mark (*this, send);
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

    send_scope::addConnections ((base != nullptr ? 1 : 0) - (old != nullptr ? 1 : 0));

    // The old target is released outside the lock. A value sent meanwhile is the newer one.
    old = nullptr;

    if (!sentDuringSwap.exchange (false))
        lastValue = carried;

    // A target in a ring with this holder sends back into it: that value stops here.
    const send_scope send;

    if (isInside (send))
        return;

    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);

    if (base != nullptr && send.deliver())
    {
        const sending_mark mark (*this, send);
        base->call (lastValue.load());
    }
}

} // namespace radedodade::parameter
