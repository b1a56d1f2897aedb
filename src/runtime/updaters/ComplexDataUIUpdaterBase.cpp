/*
 * Delivers change events to a table of weakly held listeners, either at once on the posting thread
 * or merged into one waiting event that a pooled timer picks up. An asynchronous post goes through
 * storeAsync, which packs type and value into an atomic word; the timer callback clears the type
 * with takePending, decodes the value and calls dispatch. A synchronous post also takes the
 * waiting event, then dispatches directly. Listener changes and the timer's lifetime share
 * listenerLock: ensurePooledUpdater decides under it, and apply acts once the caller's lock scope
 * has ended.
 */
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vezu
{

namespace
{
enum ValueKind : uint64_t
{
    VoidValue = 0,
    IntValue = 1,
    DoubleValue = 2,
    ObjectValue = 3
};

// Type and kind fill the low 4 bits, the same ones a packed double gives up. An int 5 stored as
// ValueChange becomes 0x500000006: 5 in the upper half, kind 1 shifted to 4, plus type 2.
constexpr uint64_t typeMask = 0x3;
constexpr uint64_t kindShift = 2;
constexpr uint64_t kindMask = 0x3 << kindShift;

int typeOf (uint64_t word) noexcept
{
    return static_cast<int> (word & typeMask);
}

// Numbers go into the 60 value bits: an int whole, a double without its 4 lowest mantissa bits.
bool packNumber (const juce::var& v, uint64_t& bits) noexcept
{
    if (v.isVoid() || v.isUndefined())
    {
        bits = VoidValue << kindShift;
        return true;
    }

    // Adding 0x80000000 maps the int range onto 0 to 0xFFFFFFFF, so one comparison tests both
    // ends. An int64 of -1 gives 0x7FFFFFFF and is packed; 3000000000 gives 5147483648, is too
    // large and ends up in the object slot.
    if (v.isInt() || v.isBool() ||
        (v.isInt64() && juce::isPositiveAndBelow (static_cast<juce::int64> (v) + 0x80000000LL, 0x100000000LL)))
    {
        bits = (IntValue << kindShift) | (static_cast<uint64_t> (static_cast<uint32_t> (static_cast<int> (v))) << 32);
        return true;
    }

    if (v.isDouble())
    {
        const double d = v;
        uint64_t raw;
        std::memcpy (&raw, &d, sizeof (raw));
        // A value that began as a float, such as a display position, loses nothing here: widened
        // to double, its low 29 mantissa bits are already zero.
        bits = (DoubleValue << kindShift) | (raw & ~uint64_t (0xf));
        return true;
    }

    bits = ObjectValue << kindShift;
    return false;
}
} // namespace

class ComplexDataUIUpdaterBase::Updater final : public PooledUIUpdater::SimpleTimer
{
public:
    Updater (ComplexDataUIUpdaterBase& o, PooledUIUpdater* u) : SimpleTimer (u, false), owner (o) {}

    void timerCallback() override
    {
        // The event is taken before the listeners run, so one posted from inside a callback waits
        // for the next tick instead of being cleared with this one.
        const auto word = owner.takePending();
        const auto t = static_cast<EventType> (typeOf (word));

        if (t != EventType::Idle)
            owner.dispatch (t, owner.valueOf (word), t);
    }

private:
    ComplexDataUIUpdaterBase& owner;
};

//==============================================================================
ComplexDataUIUpdaterBase::ComplexDataUIUpdaterBase() = default;

ComplexDataUIUpdaterBase::~ComplexDataUIUpdaterBase()
{
    std::unique_ptr<Updater> retired;

    {
        // Emptying the table under the lock means that a tick getting in before the timer is
        // deleted finds nobody to call.
        const juce::ScopedLock sl (listenerLock);

        for (auto& l : listeners)
            l = nullptr;

        numListeners = 0;
        retired = std::move (updater);
    }

    retired.reset();
}

ComplexDataUIUpdaterBase::EventType ComplexDataUIUpdaterBase::getPendingType() const noexcept
{
    return static_cast<EventType> (typeOf (pendingType.load (std::memory_order_acquire)));
}

// Reads what the last successful asynchronous post stored, whether delivered or not. A synchronous
// post does not write the word, so it does not show up here.
juce::var ComplexDataUIUpdaterBase::getLastValue() const
{
    return valueOf (pendingType.load (std::memory_order_acquire));
}

juce::var ComplexDataUIUpdaterBase::valueOf (uint64_t word) const
{
    switch ((word & kindMask) >> kindShift)
    {
    case IntValue:
        // Going through uint32_t brings negative numbers back intact: -1 is held as 0xFFFFFFFF in
        // the upper half.
        return static_cast<int> (static_cast<uint32_t> (word >> 32));
    case DoubleValue:
    {
        const uint64_t raw = word & ~uint64_t (0xf);
        double d;
        std::memcpy (&d, &raw, sizeof (d));
        return d;
    }
    case ObjectValue:
    {
        const juce::ScopedLock sl (objectLock);
        return objectValue;
    }
    default:
        return {};
    }
}

uint64_t ComplexDataUIUpdaterBase::takePending() noexcept
{
    auto word = pendingType.load (std::memory_order_acquire);

    // A post may land between the load and the exchange. The failed exchange then reloads the
    // word, so the newer event is the one taken. Only the type bits go: 0x500000006 becomes
    // 0x500000004, which still decodes to 5.
    while (!pendingType.compare_exchange_weak (word, word & ~typeMask, std::memory_order_acq_rel))
    {
    }

    return word;
}

// A changed element's index must arrive exact: an integral number travels as an int, any other
// number behind the lock, never with its low mantissa bits dropped.
static juce::var exactIndex (const juce::var& value)
{
    if (value.isDouble())
    {
        const double d = value;

        // The range is tested before the cast because converting an out-of-range double to int is
        // undefined. 3.0 becomes 3, while 2.5 and NaN stay doubles.
        if (d == std::floor (d) && d >= (double) std::numeric_limits<int>::min() &&
            d <= (double) std::numeric_limits<int>::max())
            return (int) d;
    }

    return value;
}

void ComplexDataUIUpdaterBase::storeAsync (EventType t, const juce::var& postedValue)
{
    const auto value = t == EventType::ValueChange ? exactIndex (postedValue) : postedValue;
    uint64_t valueBits = 0;

    // A ValueChange that is still a double skips packNumber altogether, and valueBits is then set
    // on the locked path below.
    const bool packed = !(t == EventType::ValueChange && value.isDouble()) && packNumber (value, valueBits);

    const auto type = static_cast<uint64_t> (t);

    // A lower-ranking event is dropped while a higher one waits.
    auto outranked = [&] (uint64_t w) { return static_cast<int> (type) < typeOf (w); };

    auto word = pendingType.load (std::memory_order_acquire);

    if (packed)
    {
        do
        {
            // Checked again after each failed exchange, since a higher event may just have
            // arrived. Equal rank is not outranked, so the later of two equal events replaces the
            // earlier.
            if (outranked (word))
                return;
        } while (!pendingType.compare_exchange_weak (word, type | valueBits, std::memory_order_acq_rel));

        return;
    }

    // The object slot is written only by a post that will win: a dropped one must not replace
    // the value of the event that waits. Other object posts wait on the lock meanwhile, so a
    // post that beats this one carries a packed value and does not read the slot.
    const juce::ScopedLock sl (objectLock);
    word = pendingType.load (std::memory_order_acquire);

    if (outranked (word))
        return;

    // The slot is filled before the word announces it, and valueOf waits on the same lock, so a
    // reader that sees the new word cannot read the previous object.
    objectValue = value;
    valueBits = ObjectValue << kindShift;

    while (!pendingType.compare_exchange_weak (word, type | valueBits, std::memory_order_acq_rel))
        if (outranked (word))
            return;
}

void ComplexDataUIUpdaterBase::postComplexDataEvent (EventType t, const juce::var& value, juce::NotificationType n,
                                                     bool forceUpdate)
{
    // Returns before anything is stored, so even the last display position keeps its old value.
    if (n == juce::dontSendNotification)
        return;

    // Stored even if the event itself is then dropped as outranked: dispatch sends this position
    // after a content change, so the displays still get it.
    if (t == EventType::DisplayPosition)
        lastDisplayPosition.store (static_cast<float> (static_cast<double> (value)), std::memory_order_release);

    if (n != juce::sendNotificationSync)
    {
        storeAsync (t, value);
        return;
    }

    if (!forceUpdate)
    {
        // Duplicates and events outranked by a waiting one are skipped; the waiting event
        // stays queued for the tick instead of being lost.
        const auto word = pendingType.load (std::memory_order_acquire);

        if (static_cast<int> (t) < typeOf (word) || value == valueOf (word))
            return;
    }

    // Clears the waiting event so that the tick does not deliver it after this newer one. Its rank
    // is passed on, because it decides whether the position follows.
    const auto old = takePending();
    dispatch (t, value, static_cast<EventType> (juce::jmax (static_cast<int> (t), typeOf (old))));
}

void ComplexDataUIUpdaterBase::dispatch (EventType t, const juce::var& value, EventType pendingRank)
{
    const juce::ScopedLock sl (listenerLock);

    // A listener added from inside a callback hears from the next send on, not this one.
    const auto count = numListeners;

    for (int i = 0; i < count; ++i)
    {
        // Null for a listener that has been deleted, and for a slot vacated by a removal made
        // inside a callback, as count still covers it.
        if (auto* l = listeners[static_cast<size_t> (i)].get())
        {
            l->onComplexDataEvent (t, value);

            // After a content change every listener also learns the current position.
            if (pendingRank != EventType::DisplayPosition)
                l->onComplexDataEvent (EventType::DisplayPosition, static_cast<double> (getLastDisplayPosition()));
        }
    }
}

void ComplexDataUIUpdaterBase::setDisplayPosition (float position)
{
    postComplexDataEvent (EventType::DisplayPosition, position, juce::sendNotificationAsync);
}

void ComplexDataUIUpdaterBase::sendDisplayPositionMessage (float position, juce::NotificationType n, bool forceUpdate)
{
    postComplexDataEvent (EventType::DisplayPosition, position, n, forceUpdate);
}

void ComplexDataUIUpdaterBase::sendContentChange (juce::NotificationType n, int index)
{
    postComplexDataEvent (EventType::ValueChange, index, n, true);
}

// Forced because a void value equals the word's initial void content and would otherwise be
// skipped as a duplicate.
void ComplexDataUIUpdaterBase::sendSourceRedirect()
{
    postComplexDataEvent (EventType::ContentReplaced, {}, juce::sendNotificationSync, true);
}

void ComplexDataUIUpdaterBase::setPooledUpdater (PooledUIUpdater* u)
{
    if (globalUpdater != nullptr)
        return;

    UpdaterChange change;

    {
        const juce::ScopedLock sl (listenerLock);
        globalUpdater = u;
        // Listeners may have been added before the updater was known; their timer is created here.
        change = ensurePooledUpdater();
    }

    apply (change);
}

void ComplexDataUIUpdaterBase::addEventListener (EventListener* l)
{
    UpdaterChange change;

    {
        const juce::ScopedLock sl (listenerLock);
        addToTable (l);
        change = ensurePooledUpdater();
    }

    apply (change);
}

// Requires listenerLock. Clears dead entries on the way, so only live listeners count towards the
// limit, and a listener already in the table is not added twice.
void ComplexDataUIUpdaterBase::addToTable (EventListener* l)
{
    for (int i = 0; i < numListeners;)
    {
        auto& entry = listeners[static_cast<size_t> (i)];

        if (entry == nullptr)
        {
            // The last entry fills the gap and i stays put, so the moved entry is examined as
            // well. Adding D to A, dead, C gives A, C, D; the order of listeners is therefore not
            // kept.
            entry = listeners[static_cast<size_t> (numListeners - 1)];
            listeners[static_cast<size_t> (numListeners - 1)] = nullptr;
            --numListeners;
        }
        else if (entry == l)
        {
            return;
        }
        else
        {
            ++i;
        }
    }

    if (numListeners >= maxListeners)
    {
        jassertfalse;
        throw std::length_error ("complex data object has no free listener slot");
    }

    listeners[static_cast<size_t> (numListeners++)] = l;
}

void ComplexDataUIUpdaterBase::removeEventListener (EventListener* l)
{
    UpdaterChange change;

    {
        const juce::ScopedLock sl (listenerLock);

        for (int i = 0; i < numListeners;)
        {
            if (listeners[static_cast<size_t> (i)] == l)
            {
                listeners[static_cast<size_t> (i)] = listeners[static_cast<size_t> (numListeners - 1)];
                listeners[static_cast<size_t> (numListeners - 1)] = nullptr;
                --numListeners;
            }
            else
            {
                ++i;
            }
        }

        change = ensurePooledUpdater();
    }

    apply (change);
}

// The count can include deleted listeners whose entries addToTable has not cleared yet.
int ComplexDataUIUpdaterBase::getNumEventListeners() const
{
    const juce::ScopedLock sl (listenerLock);
    return numListeners;
}

bool ComplexDataUIUpdaterBase::hasPooledUpdater() const
{
    const juce::ScopedLock sl (listenerLock);
    return updater != nullptr;
}

// Requires listenerLock. The timer exists only while there is both a pooled updater and an entry
// in the table. Posts made without one still fill the word, so a waiting event reaches the first
// listener at the first tick after it joins.
ComplexDataUIUpdaterBase::UpdaterChange ComplexDataUIUpdaterBase::ensurePooledUpdater()
{
    UpdaterChange change;

    if (globalUpdater != nullptr && updater == nullptr && numListeners > 0)
    {
        updater = std::make_unique<Updater> (*this, globalUpdater);
        // Set only for a newly created timer, so later listener changes do not start a running one
        // again.
        change.toStart = updater.get();
    }

    if (numListeners == 0 || globalUpdater == nullptr)
    {
        change.retired = std::move (updater);
        change.toStart = nullptr;
    }

    return change;
}

void ComplexDataUIUpdaterBase::apply (UpdaterChange& change)
{
    if (change.toStart != nullptr)
        change.toStart->start();

    change.retired.reset();
}

} // namespace vezu
