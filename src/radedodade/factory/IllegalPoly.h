// A node type kept out of polyphonic networks: in the poly list of its family it stands for the
// type, keeps the type's parameters, description slot and display, processes nothing and
// refuses to be prepared, so the network shows error 15 on the node instead of running a mono
// object per voice.

#pragma once

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NetworkError.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PerVoiceData.h"

namespace radedodade
{

namespace wrap
{
template <typename T> struct illegal_poly : public polyphonic_base
{
    static constexpr int NumVoices = 256;

    illegal_poly() : polyphonic_base ("illegal_poly") {}

    static juce::Identifier getNodeTypeId() { return T::getNodeTypeId(); }
    static const char* getDescription() { return "(not available in a poly network)"; }

    void prepare (PrepareSpecs) { Error::throwError (Error::IllegalPolyphony); }
    void process (ProcessDataDyn&) noexcept {}

    void initialise (NodeBase* node)
    {
        if constexpr (opaque_detail::hasInitialise<T>::value)
            obj.initialise (node);
        else
            juce::ignoreUnused (node);
    }

    void createParameters (ParameterDataList& list)
    {
        if constexpr (opaque_detail::hasParameters<T>::value)
            obj.createParameters (list);
        else
            juce::ignoreUnused (list);
    }

    T obj;
};
} // namespace wrap

/** The poly entry of a blocked pair: Wrapper is the kind of the type's mono entry. The node
    keeps the type's inline display, drawn for the wrapped object (the wrapper's polyphonic base
    comes before it). */
template <typename Wrapper, typename T> NodeBase* createIllegalPoly (DspNetwork* network, juce::ValueTree data)
{
    auto* node = Wrapper::template create<wrap::illegal_poly<T>> (network, data);

    if constexpr (opaque_detail::hasExtraComponent<T>::value)
        static_cast<Wrapper*> (node)->extraComponentFunction = +[] (void* o, vezu::PooledUIUpdater* u)
        { return T::createExtraComponent (&static_cast<wrap::illegal_poly<T>*> (o)->obj, u); };

    return node;
}

} // namespace radedodade
