// The one factory of ring buffer property objects: every type id a writer may ask for (the
// plotter, the envelope curves, the analysers and the oscillator display) answers from the
// start of the process, not only once a node of that kind has been built.
#pragma once

#include "runtime/containers/SimpleRingBuffer.h"

namespace vezu
{

/** A new property object of the type (the caller owns it), made for the writer; null for an id
    that is none of 1000, 2001, 2002, 2003, 3001, 3002, 3003 and 9000. Any thread. */
SimpleRingBuffer::PropertyObject* createRingBufferPropertyObject (int typeId, SimpleRingBuffer::WriterBase* writer);

/** Hands those eight type ids to the ring buffer's registry (once), so a ring buffer whose
    writer asks for one gets it. */
void registerRingBufferPropertyObjects();

} // namespace vezu
