/*
 * Gives the receive node its audio path and lifetime, and finds the receive object behind a
 * network node. The source pointer refers to the node's own idle cable or to a send's cable, so
 * the process calls read through it the same way, connected or not. A connected send's cable is
 * told of new specs in prepare() and of the receive's end in the destructor.
 */
#include "radedodade/nodes/routing/SendReceive.h"

#include "radedodade/core/NamespacedIdentifier.h"
#include "radedodade/core/WrapperNode.h"

namespace radedodade
{
namespace routing
{

template <int NV, typename C> juce::Identifier send<NV, C>::getNodeTypeId()
{
    static const juce::Identifier id ("send");
    return id;
}

template <int NV, typename C> juce::Identifier receive<NV, C>::getNodeTypeId()
{
    static const juce::Identifier id ("receive");
    return id;
}

template <int NV, typename C> receive<NV, C>::receive() : receive_base (getNodeTypeId(), NV)
{
    // Done in the body because the member idleCable does not exist yet while the base is
    // constructed.
    setIdleCable (&idleCable, this);
}

template <int NV, typename C> receive<NV, C>::~receive()
{
    // The send's cable lists this object by raw pointer, so it must drop the entry here. Its
    // stored "Connection" text keeps the id.
    if (auto* s = getSource(); s != &idleCable && s != nullptr)
        s->receiveDeleted (*this);

    setSource (&idleCable);
}

template <int NV, typename C> void receive<NV, C>::prepare (PrepareSpecs specs)
{
    lastSpecs = specs;
    feedback.prepare (specs.voiceIndex);
    idleCable.prepare (specs);

    if (auto* s = getSource(); s != &idleCable && s != nullptr)
        s->setReceiveSpecs (specs);
}

template <int NV, typename C> void receive<NV, C>::reset() noexcept
{
    if (auto* s = getSource())
        s->reset();
}

template <int NV, typename C> void receive<NV, C>::process (ProcessDataDyn& d) noexcept
{
    getSourceCable()->addBlock (d, feedback.getCurrent().load (std::memory_order_relaxed));
}

template <int NV, typename C> void receive<NV, C>::processFrame (MonoFrame& f) noexcept
{
    getSourceCable()->addFrame (f.data(), 1, feedback.getCurrent().load (std::memory_order_relaxed));
}

template <int NV, typename C> void receive<NV, C>::processFrame (StereoFrame& f) noexcept
{
    getSourceCable()->addFrame (f.data(), 2, feedback.getCurrent().load (std::memory_order_relaxed));
}

template <int NV, typename C> void receive<NV, C>::setFeedback (double value) noexcept
{
    // Values outside the range are clamped: -0.5 gives 0 and 1.5 gives 1.
    const float g = value < 0.0 ? 0.0f : (float) juce::jmin (value, 1.0);
    feedback.forEachAddressed ([g] (std::atomic<float>& f) { f.store (g, std::memory_order_relaxed); });
}

template <int NV, typename C> void receive<NV, C>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&receive::setFeedback> (*this, 0, "Feedback", ParameterRange (0.0, 1.0), 0.0));
}

// The bodies are visible only here, so another voice count needs its own instantiation or it will
// not link.
template class send<1, cable::dynamic_cable<1>>;
template class send<256, cable::dynamic_cable<256>>;
template class receive<1, cable::dynamic_cable<1>>;
template class receive<256, cable::dynamic_cable<256>>;

} // namespace routing

namespace cable
{

routing::receive_base* dynamic::getReceiveOfNode (NodeBase* node)
{
    static const auto path = NamespacedIdentifier::fromString ("routing::receive");

    auto* wrapper = dynamic_cast<WrapperNode*> (node);

    // A null node also ends here, as its cast gives null. The path must match because the casts
    // below are unchecked.
    if (wrapper == nullptr || node->getPath() != path)
        return nullptr;

    auto* object = wrapper->getWrappedObject();

    if (object == nullptr)
        return nullptr;

    // The routing family builds "receive" nodes of these two types only.
    if (node->isPolyphonic())
        return static_cast<routing::receive256*> (object);

    return static_cast<routing::receive1*> (object);
}

} // namespace cable
} // namespace radedodade
