// The part of a node that receives a complex data object (a table, a slider pack, an audio file,
// filter coefficients or a display buffer) from the data slot that chose it.
#pragma once

#include "runtime/containers/ExternalDataHolder.h"

namespace radedodade::data
{

/** A node's data receiver. The slot calls setExternalData whenever the object or its shape
    changes, on the thread that changed it, under the object's write lock: the node copies the
    record (and may react), and reads its values later on the audio thread under the object's
    try-read lock. An empty record (type numDataTypes) must be accepted. */
struct base
{
    virtual ~base();

    /** index: the slot's position among the node's slots of that kind. */
    virtual void setExternalData (const diza::ExternalData& d, int index) = 0;
};

} // namespace radedodade::data
