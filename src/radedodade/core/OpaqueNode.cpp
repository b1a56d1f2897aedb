/*
 * Manages the storage and lifetime of the type-erased object and forwards the calls made outside
 * audio processing to it. create<T> first calls callDestructor, then allocateObjectSize, sets the
 * entries, constructs the object and ends with setParameterList. destructFunc is set only after
 * construction succeeded, so it also tells whether there is an object to destroy.
 */
#include "radedodade/core/OpaqueNode.h"

#include "runtime/containers/ExternalDataHolder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace radedodade
{

namespace
{
void doNothing (void*) {}
void doNothingEvent (void*, vezu::VezuEvent&) {}
void doNothingProcess (void*, ProcessDataDyn&) {}
void doNothingFrame (void*, float*) {}
// Returning 0 makes handleModulation report false, and value stays untouched.
int noModulation (void*, double&)
{
    return 0;
}

// Rounds up to the next multiple of 16: 0x1008 becomes 0x1010, while 0x1010 stays. The shift is at
// most 15 bytes, which the 16 spare bytes of both storage kinds cover.
void* alignedTo16 (void* p)
{
    auto a = reinterpret_cast<uintptr_t> (p);
    return reinterpret_cast<void*> ((a + 15) & ~(uintptr_t) 15);
}
} // namespace

OpaqueNode::OpaqueNode()
{
    setDefaultEntries();
}

OpaqueNode::~OpaqueNode()
{
    callDestructor();
    // Still needed after callDestructor, which returns early when storage was allocated but no
    // object was constructed.
    releaseStorage();
}

void OpaqueNode::setDefaultEntries() noexcept
{
    // An empty record answers every audio entry, so owners never call a null function.
    eventFunc = doNothingEvent;
    resetFunc = doNothing;
    processFunc = doNothingProcess;
    monoFrameFunc = doNothingFrame;
    stereoFrameFunc = doNothingFrame;
    modFunc = noModulation;
    // These entries may stay null, so the forwarding methods check them before the call.
    prepareFunc = nullptr;
    initFunc = nullptr;
    externalDataFunc = nullptr;
    runtimeTargetFunc = nullptr;
}

void OpaqueNode::allocateObjectSize (int size)
{
    if ((int64_t) size == object.size && object.ptr != nullptr)
        return;

    if (size < inlineLimit)
    {
        if (object.heap != nullptr)
        {
            std::free (object.heap);
            object.heap = nullptr;
        }

        object.size = size;
        object.ptr = object.smallObject;
    }
    else
    {
        // Allocated before the old block is freed, so a failure leaves the record's storage as it
        // was. A size of 128 takes 144 bytes.
        auto* block = static_cast<uint8_t*> (std::calloc ((size_t) size + 16, 1));

        if (block == nullptr)
            throw std::bad_alloc();

        std::free (object.heap);
        object.heap = block;
        object.size = size;
        object.ptr = block;
    }

    // Only ptr is moved; heap keeps the address calloc returned, the one that free needs.
    object.ptr = alignedTo16 (object.ptr);
}

void OpaqueNode::releaseStorage() noexcept
{
    std::free (object.heap);
    object.heap = nullptr;
    object.ptr = nullptr;
    object.size = 0;
    // An object built inline after this starts on zeroed bytes, as one in a fresh heap block does.
    std::memset (object.smallObject, 0, sizeof (object.smallObject));
}

void OpaqueNode::callDestructor()
{
    if (destructFunc == nullptr || object.ptr == nullptr)
        return;

    // Cleared first: a destructor that throws or reenters finds nothing left to destroy.
    auto f = destructFunc;
    destructFunc = nullptr;
    f (object.ptr);

    releaseStorage();
    // Descriptions made by createParameterData hold callbacks that point at the object, so they
    // must not outlive it.
    parameters.clear();
    parameters.minimiseStorageOverheads();
    clearCapabilityInfo();

    // The entries would run the destroyed object's code on a null object pointer (an owner that
    // processes or resets before the next fill); description, flags and data count stay.
    setDefaultEntries();
}

void OpaqueNode::setParameterList (ParameterDataList& list)
{
    if (list.size() > 1)
    {
        // Reorders the caller's list too. Entries (1, "b"), (0, "z"), (1, "a") end up as "z", "a",
        // "b".
        std::sort (list.begin(), list.end(),
                   [] (const ParameterData& a, const ParameterData& b)
                   {
                       if (a.info.index != b.info.index)
                           return a.info.index < b.info.index;

                       return std::strncmp (a.info.name, b.info.name, ParameterInfo::nameSize) < 0;
                   });
    }

    numParameters = list.size();
    parameters.clear();
    parameters.minimiseStorageOverheads();
    parameters.ensureStorageAllocated (list.size());
    parameters.addArray (list);
}

void OpaqueNode::createParameters (ParameterDataList& list) const
{
    list.addArray (parameters);
}

void OpaqueNode::prepare (PrepareSpecs specs)
{
    if (prepareFunc == nullptr)
        return;

    auto copy = specs;
    prepareFunc (getObjectPtr(), &copy);
    // Not reached when the object's prepare throws.
    resetFunc (getObjectPtr());
}

void OpaqueNode::initialise (NodeBase* node)
{
    if (initFunc != nullptr)
        initFunc (getObjectPtr(), node);
}

void OpaqueNode::setExternalData (const diza::ExternalData& data, int index)
{
    if (externalDataFunc != nullptr)
        externalDataFunc (getObjectPtr(), data, index);
}

void OpaqueNode::connectToRuntimeTarget (bool add, const vezu::runtime_target::connection& c)
{
    if (runtimeTargetFunc != nullptr)
        runtimeTargetFunc (getObjectPtr(), add, c);
}

void OpaqueNode::initExternalData (diza::ExternalDataHolder& holder)
{
    using DataType = diza::ExternalData::DataType;
    // Runs on across the kinds: two objects of the first kind get 0 and 1, and the next kind
    // starts at 2.
    int index = 0;

    for (int t = 0; t < (int) DataType::numDataTypes; ++t)
    {
        const auto type = (DataType) t;

        for (int i = 0; i < holder.getNumDataObjects (type); ++i)
            setExternalData (holder.getData (type, i), index++);
    }
}

} // namespace radedodade
