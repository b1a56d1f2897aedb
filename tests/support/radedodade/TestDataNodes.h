// Stand-ins for data slot tests: a module-like network host with three tables and three filter
// data objects (with or without forced updates), a node with one slot of any kind that records
// the records it gets, and a filter node whose coefficients are its gain.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/data/FilterBase.h"
#include "radedodade/data/OpaqueNodeDataHolder.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace radedodade::testing
{

using DataType = diza::ExternalData::DataType;

/** A module stand-in: three tables and three filter data objects. */
template <class HolderBase> struct DataHostT : public DspNetwork::Holder, public HolderBase
{
    DataHostT()
    {
        for (int i = 0; i < 3; ++i)
        {
            tables.add (new vezu::SampleLookupTable());
            filters.add (new vezu::FilterDataObject());
        }
    }

    int getNumDataObjects (DataType t) const override
    {
        return t == DataType::Table ? tables.size() : (t == DataType::Filter ? filters.size() : 0);
    }

    vezu::Table* getTable (int i) override { return tables[i].get(); }
    vezu::SliderPackData* getSliderPack (int) override { return nullptr; }
    vezu::MultiChannelAudioBuffer* getAudioFile (int) override { return nullptr; }
    vezu::FilterDataObject* getFilterData (int i) override { return filters[i].get(); }
    vezu::SimpleRingBuffer* getDisplayBuffer (int) override { return nullptr; }

    juce::ReferenceCountedArray<vezu::SampleLookupTable> tables;
    juce::ReferenceCountedArray<vezu::FilterDataObject> filters;
};

using DataHost = DataHostT<diza::ExternalDataHolder>;
using ForcedUpdateHost = DataHostT<diza::ExternalDataHolderWithForcedUpdate>;

/** A node with one slot of a kind, recording every record it gets. */
struct SlotNode : public NodeBase, public data::base
{
    template <class SlotType> static SlotNode* create (DspNetwork* n, juce::ValueTree d, int slotIndex = 0)
    {
        auto* node = new SlotNode (n, d);
        node->slot = std::make_unique<SlotType> (*node, slotIndex);
        node->slot->bindToNode (node);
        return node;
    }

    SlotNode (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) {}

    void setExternalData (const diza::ExternalData& d, int index) override
    {
        // The hand-over holds the object's write lock.
        EXPECT_TRUE (d.obj == nullptr || d.obj->getDataLock().writeAccessIsLockedByCurrentThread());
        records.push_back ({ d, index });
    }

    vezu::ComplexDataUIBase* current() const { return records.empty() ? nullptr : records.back().first.obj; }

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView&) override {}
    void reset() override {}

    std::vector<std::pair<diza::ExternalData, int>> records;
    std::unique_ptr<data::pimpl::dynamic_base> slot;
};

/** A filter node stand-in: its coefficients are its gain. */
struct FilterNode : public NodeBase, public data::filter_base
{
    FilterNode (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) { slot.bindToNode (this); }

    vezu::FilterDataObject::CoefficientRecord getDisplayCoefficients() const override
    {
        vezu::FilterDataObject::CoefficientRecord r;
        r.coefficients = juce::IIRCoefficients (gain, 0.0, 0.0, 1.0, 0.0, 0.0);
        return r;
    }

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView&) override {}
    void reset() override {}

    double gain = 1.0;
    data::pimpl::dynamicT<vezu::FilterDataObject> slot{ *this, 0 };
};

inline juce::Array<vezu::Table::CurvePoint> line (float from, float to)
{
    juce::Array<vezu::Table::CurvePoint> p;
    p.add ({ 0.0f, from, 0.5f });
    p.add ({ 1.0f, to, 0.5f });
    return p;
}

inline juce::ValueTree slotTreeWith (const juce::String& type, const juce::var& index)
{
    auto node = makeNodeTree ("n");
    juce::ValueTree slot (type);

    if (!index.isVoid())
        slot.setProperty (PropertyIds::Index, index, nullptr);

    node.getOrCreateChildWithName (PropertyIds::ComplexData, nullptr)
        .getOrCreateChildWithName (type + "s", nullptr)
        .appendChild (slot, nullptr);
    return node;
}

} // namespace radedodade::testing
