// The fixed stack of events that event handlers keep without allocating: the notes a choke group
// holds, the events a MIDI player records while it overdubs.
#pragma once

#include "runtime/containers/UnorderedStack.h"
#include "runtime/events/VezuEvent.h"

namespace vezu
{

/** At most 255 events, order not kept; an insertion into a full stack is refused. */
using FixedEventStack = UnorderedStack<VezuEvent, 256>;

} // namespace vezu
