#include "runtime/dispatch/ListenerQueue.h"
#include "runtime/dispatch/Listener.h"

#include <stdexcept>

namespace vezu::dispatch
{

void ListenerQueue::addListener (Listener& l, const Registration& r)
{
    // A registration past the table would never be delivered nor removed: refuse it.
    if (l.numEntries >= Listener::maxRegistrations)
    {
        jassertfalse;
        throw std::length_error ("dispatch listener has no free registration slot");
    }

    auto& e = l.table[static_cast<size_t> (l.numEntries)];
    e.queue = this;
    e.registration = r;
    e.registration.listener = &l;
    ++l.numEntries;

    // One connection per queue, which tells the listener where the event came from: only the
    // entries of this queue are checked, so a registration for one way of delivery (or one
    // sender) never picks up the events of another.
    if (!signal.isConnected (&l))
        signal.connect (&l, [&l, q = this] (EventData& e) { l.handleEvent (e, *q); });
}

void ListenerQueue::removeListener (Listener& l)
{
    for (int i = 0; i < l.numEntries;)
    {
        if (l.table[static_cast<size_t> (i)].queue == this)
        {
            l.table[static_cast<size_t> (i)] = l.table[static_cast<size_t> (l.numEntries - 1)];
            l.table[static_cast<size_t> (l.numEntries - 1)] = {};
            --l.numEntries;
        }
        else
        {
            ++i;
        }
    }

    signal.disconnect (&l);
}

} // namespace vezu::dispatch
