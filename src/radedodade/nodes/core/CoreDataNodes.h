// The core node types that read a data object, as a network creates them: the node followed by
// its data slot (a table for "table", a display buffer for the peak nodes).
#pragma once

#include "radedodade/core/NodeBase.h"
#include "radedodade/data/DynamicSlot.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/core/Peak.h"
#include "radedodade/nodes/core/TableNode.h"

namespace radedodade::core
{

/** The slot owns its object from construction and connects it to the node at once (and the
    host's object its "Index" names once initialise binds it to the network). Declared after the
    node, so it goes first. */
template <class NodeType, class SlotType> struct DataNode : public data::pimpl::provider_base
{
    static constexpr int NumVoices = NodeType::NumVoices;
    static juce::Identifier getStaticId() { return NodeType::getStaticId(); }
    static const char* getDescription() { return NodeType::getDescription(); }
    static constexpr bool isNormalisedModulation() { return NodeType::isNormalisedModulation(); }

    data::pimpl::base* getDataSlot() override { return &slot; }

    void initialise (NodeBase* wrapperNode) { slot.initialise (wrapperNode); }
    void prepare (PrepareSpecs specs) { node.prepare (specs); }
    void reset() { node.reset(); }
    void process (ProcessDataDyn& d) { node.process (d); }
    void processFrame (MonoFrame& f) { node.processFrame (f); }
    void processFrame (StereoFrame& f) { node.processFrame (f); }
    bool handleModulation (double& value) { return node.handleModulation (value); }
    void setExternalData (const diza::ExternalData& d, int index) { node.setExternalData (d, index); }

    NodeType node;
    SlotType slot{ node, 0 };
};

using peak_node = DataNode<peak, data::dynamic::displaybuffer>;
using peak_unscaled_node = DataNode<peak_unscaled, data::dynamic::displaybuffer>;
using table_node = DataNode<table, data::pimpl::table>;

} // namespace radedodade::core
