// A node type that reads a data object, as a network creates it: the node followed by its data
// slot (a table, a display buffer ...), which owns its own object from construction.
#pragma once

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/data/DynamicSlot.h"
#include "radedodade/data/SlotEditorFactory.h"

namespace radedodade::wrap
{

namespace data_detail
{
// clang-format off
template <typename T, typename = void> struct hasStaticDescription : std::false_type {};
template <typename T> struct hasStaticDescription<T, std::void_t<decltype (juce::String (T::getDescription()))>> : std::true_type {};
template <typename T, typename = void> struct hasSlotDisplay : std::false_type {};
template <typename T> struct hasSlotDisplay<T, std::void_t<decltype (T::createExtraComponent (std::declval<T&>(), std::declval<radedodade::data::pimpl::dynamic_base*>(), std::declval<vezu::PooledUIUpdater*>()))>> : std::true_type {};
// clang-format on

/** A node type with an inline display gets it built for the wrapper's data slot (a display
    that also reads the node itself is given both); the others show the slot's data editor,
    with a drag source when the node has an output to connect (a modulation output, or the one
    output of a control node). */
template <class Wrapper, class NodeType> struct extraComponentOf
{
    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        auto& w = *static_cast<Wrapper*> (object);

        if constexpr (hasSlotDisplay<NodeType>::value)
            return NodeType::createExtraComponent (w.node, &w.slot, updater);
        else if constexpr (opaque_detail::hasExtraComponent<NodeType>::value)
            return NodeType::createExtraComponent (&w.slot, updater);
        else
            return radedodade::data::pimpl::slot_editor_factory::create (
                &w.slot, updater,
                opaque_detail::hasModulation<NodeType>::value || opaque_detail::hasParameterHolder<NodeType>::value);
    }
};
} // namespace data_detail

/** The slot connects its own object to the node at once (and the host's object its "Index"
    names once initialise binds it to the network). Declared after the node, so it goes first.
    Everything the node offers is passed on; initialise reaches the node before the slot. */
template <class NodeType, class DataSlot>
struct data : public radedodade::data::pimpl::provider_base,
              public data_detail::extraComponentOf<data<NodeType, DataSlot>, NodeType>
{
    static constexpr int NumVoices = opaque_detail::numVoicesOf<NodeType>();
    static juce::Identifier getNodeTypeId() { return NodeType::getNodeTypeId(); }

    ~data() override
    {
        // An editor that holds the node weakly sees it gone before the slot lets go of its data
        // and the node's members go: otherwise it could reach a half-destroyed node meanwhile.
        if constexpr (std::is_base_of_v<radedodade::mothernode, NodeType>)
            node.clearWeakReferences();
    }

    juce::String getDescription() const
    {
        if constexpr (data_detail::hasStaticDescription<NodeType>::value)
            return NodeType::getDescription();
        else if constexpr (opaque_detail::hasDescription<NodeType>::value)
            return node.getDescription();
        else
            return {};
    }

    bool isNormalisedModulation() const
    {
        if constexpr (opaque_detail::hasNormalisedFlag<NodeType>::value)
            return node.isNormalisedModulation();
        else
            return false;
    }

    radedodade::data::pimpl::base* getDataHandler() override { return &slot; }

    void initialise (NodeBase* wrapperNode)
    {
        if constexpr (opaque_detail::hasInitialise<NodeType>::value)
            node.initialise (wrapperNode);

        slot.initialise (wrapperNode);
    }

    void createParameters (ParameterDataList& list)
    {
        if constexpr (opaque_detail::hasParameters<NodeType>::value)
            node.createParameters (list);
        else
            juce::ignoreUnused (list);
    }

    void prepare (PrepareSpecs specs)
    {
        if constexpr (opaque_detail::hasPrepare<NodeType>::value)
            node.prepare (specs);
        else
            juce::ignoreUnused (specs);
    }

    void reset()
    {
        if constexpr (opaque_detail::hasReset<NodeType>::value)
            node.reset();
    }

    void process (ProcessDataDyn& d) { node.process (d); }

    void processFrame (MonoFrame& f)
    {
        if constexpr (opaque_detail::hasMonoFrame<NodeType>::value)
            node.processFrame (f);
    }

    void processFrame (StereoFrame& f)
    {
        if constexpr (opaque_detail::hasStereoFrame<NodeType>::value)
            node.processFrame (f);
    }

    bool handleModulation (double& value)
    {
        if constexpr (opaque_detail::hasModulation<NodeType>::value)
            return node.handleModulation (value);
        else
            return juce::ignoreUnused (value), false;
    }

    bool isProcessingVezuEvent() const
    {
        if constexpr (opaque_detail::hasEventFlag<NodeType>::value)
            return node.isProcessingVezuEvent();
        else
            return false;
    }

    void handleVezuEvent (vezu::VezuEvent& e)
    {
        if constexpr (opaque_detail::hasEvent<NodeType>::value)
            node.handleVezuEvent (e);
        else
            juce::ignoreUnused (e);
    }

    void connectToRuntimeTarget (bool add, const vezu::runtime_target::connection& c)
    {
        if constexpr (opaque_detail::hasRuntimeTarget<NodeType>::value)
            node.connectToRuntimeTarget (add, c);
        else
            juce::ignoreUnused (add, c);
    }

    void setExternalData (const diza::ExternalData& d, int index) { node.setExternalData (d, index); }

    /** The node's output, for the control nodes that have one. */
    template <typename N = NodeType> auto getParameterHolder() -> decltype (std::declval<N&>().getParameterHolder())
    {
        return node.getParameterHolder();
    }

    NodeType node;
    DataSlot slot{ node, 0 };
};

} // namespace radedodade::wrap
