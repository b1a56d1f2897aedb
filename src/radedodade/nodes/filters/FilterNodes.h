// The filter node types a network creates: a filter node followed by its filter-data slot.
#pragma once

#include "dsp/filters/LadderSubType.h"
#include "dsp/filters/LinkwitzRiley.h"
#include "dsp/filters/MoogFilterSubType.h"
#include "dsp/filters/PhaseAllpassSubType.h"
#include "dsp/filters/RingmodFilterSubType.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/filters/StateVariableEqSubType.h"
#include "dsp/filters/StateVariableFilterSubType.h"
#include "dsp/filters/StaticBiquadSubType.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/data/DynamicSlot.h"
#include "radedodade/data/SlotEditorFactory.h"
#include "radedodade/nodes/filters/FilterNodeBase.h"

namespace radedodade::filters
{

/** The node object of a filter node type: the node, then its data slot, which owns a filter data
    object from construction and connects it to the node at once (and again, or the host's object
    its "Index" names, when initialise binds it to the network). The slot goes before the node. */
template <class FilterType, int NV> struct FilterNode : public data::pimpl::provider_base
{
    using NodeType = FilterNodeBase<FilterType, NV>;

    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId() { return NodeType::getNodeTypeId(); }
    static const char* getDescription() { return NodeType::getDescription(); }

    data::pimpl::base* getDataHandler() override { return &slot; }

    /** The object is the node's slot (see initialise): its filter graph. */
    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return data::pimpl::slot_editor_factory::create (static_cast<data::pimpl::filter*> (object), updater, false);
    }

    /** Binds the slot to the network; the node's inline editor is given the slot. */
    void initialise (NodeBase* wrapperNode)
    {
        if (auto* w = dynamic_cast<WrapperNode*> (wrapperNode))
            w->extraComponentOffset = reinterpret_cast<uint8_t*> (&slot) - reinterpret_cast<uint8_t*> (this);

        slot.initialise (wrapperNode);
    }
    void prepare (PrepareSpecs specs) { node.prepare (specs); }
    void reset() { node.reset(); }
    void process (ProcessDataDyn& d) { node.process (d); }
    void processFrame (MonoFrame& f) { node.processFrame (f); }
    void processFrame (StereoFrame& f) { node.processFrame (f); }
    void createParameters (ParameterDataList& list) { node.createParameters (list); }
    void setExternalData (const diza::ExternalData& d, int index) { node.setExternalData (d, index); }

    NodeType node;
    data::pimpl::dynamicT<vezu::FilterDataObject> slot{ node, 0 };
};

template <int NV> using one_pole = FilterNode<vezu::MultiChannelFilter<vezu::SimpleOnePoleSubType>, NV>;
template <int NV> using svf = FilterNode<vezu::MultiChannelFilter<vezu::StateVariableFilterSubType>, NV>;
template <int NV> using svf_eq = FilterNode<vezu::MultiChannelFilter<vezu::StateVariableEqSubType>, NV>;
template <int NV> using biquad = FilterNode<vezu::MultiChannelFilter<vezu::StaticBiquadSubType>, NV>;
template <int NV> using ladder = FilterNode<vezu::MultiChannelFilter<vezu::LadderSubType>, NV>;
template <int NV> using moog = FilterNode<vezu::MultiChannelFilter<vezu::MoogFilterSubType>, NV>;
template <int NV> using ring_mod = FilterNode<vezu::MultiChannelFilter<vezu::RingmodFilterSubType>, NV>;
template <int NV> using allpass = FilterNode<vezu::MultiChannelFilter<vezu::PhaseAllpassSubType>, NV>;
template <int NV> using linkwitzriley = FilterNode<vezu::MultiChannelFilter<vezu::LinkwitzRiley>, NV>;

} // namespace radedodade::filters
