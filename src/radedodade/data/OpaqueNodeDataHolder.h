// The data holder of a node that a compiled network made: one slot per data object the node
// declares (tables, then slider packs, audio files, filters and display buffers), each bound to
// the wrapper node's tree, and the records handed to the node.
#pragma once

#include "radedodade/data/DynamicSlot.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace radedodade
{

/** The slots follow each other through this holder (an "Index" change makes the others of
    that kind look theirs up again), and it passes on the forced updates of its own host. */
class OpaqueNodeDataHolder : public data::base,
                             public diza::ExternalDataHolderWithForcedUpdate,
                             public diza::ExternalDataHolderWithForcedUpdate::ForcedUpdateListener
{
public:
    /** What the holder needs of the node: its counts per kind and its data receiver. */
    struct Target
    {
        std::array<int, 5> numDataObjects{};
        std::function<void (const diza::ExternalData&, int)> setExternalData;
    };

    /** Message thread. The node gets each initial record once, with running indexes across
        kinds (table 0, slider packs 1 and 2, ...); later changes carry the index within the
        kind. */
    OpaqueNodeDataHolder (Target target, NodeBase* wrapperNode);

    /** For any node object with numDataObjects[5] and setExternalData (record, index). */
    template <class OpaqueNodeType>
    OpaqueNodeDataHolder (OpaqueNodeType& n, NodeBase* wrapperNode) : OpaqueNodeDataHolder (makeTarget (n), wrapperNode)
    {
    }

    ~OpaqueNodeDataHolder() override;

    int getNumDataObjects (DataType t) const override;
    vezu::Table* getTable (int index) override;
    vezu::SliderPackData* getSliderPack (int index) override;
    vezu::MultiChannelAudioBuffer* getAudioFile (int index) override;
    vezu::FilterDataObject* getFilterData (int index) override;
    vezu::SimpleRingBuffer* getDisplayBuffer (int index) override;

    /** The objects belong to this one node. */
    bool providesSharedData() const override { return false; }

    void setExternalData (const diza::ExternalData& d, int index) override;
    /** Passes the call on to its own listeners but itself. The listener interface's own
        description names it onForcedUpdate (the node data slots and their editors agree); the
        compiled node's data holder summary calls it forceRebuild. */
    void onForcedUpdate (DataType t, int index) override;

    /** The slots in list order (by kind, then index). */
    int getNumSlots() const noexcept { return static_cast<int> (slots.size()); }
    data::pimpl::dynamic_base* getSlot (int position) const;

    const diza::ExternalData& getLastExternalData() const noexcept { return lastData; }

    /** The inline editor of the slots: one data editor per slot, and a drag source below them
        for a node with a modulation output. Built by the interface layer. */
    class Editor;

    using EditorFactory = juce::Component* (*) (OpaqueNodeDataHolder* holder, vezu::PooledUIUpdater* updater,
                                                bool withDragSource);

    /** Installed by the interface layer when the plug-in starts. */
    static void setEditorFactory (EditorFactory f) noexcept;

    /** A new editor (the caller owns it); null while no factory is installed. Message thread. */
    static juce::Component* createEditor (OpaqueNodeDataHolder* holder, vezu::PooledUIUpdater* updater,
                                          bool withDragSource);

private:
    template <class OpaqueNodeType> static Target makeTarget (OpaqueNodeType& n)
    {
        Target t;

        for (size_t i = 0; i < t.numDataObjects.size(); ++i)
            t.numDataObjects[i] = n.numDataObjects[i];

        t.setExternalData = [&n] (const diza::ExternalData& d, int index) { n.setExternalData (d, index); };
        return t;
    }

    data::pimpl::dynamic_base* getSlotFor (DataType t, int index) const;

    diza::ExternalData lastData;
    Target target;
    juce::WeakReference<NodeBase> wrapper;
    juce::WeakReference<diza::ExternalDataHolderWithForcedUpdate> hostHolder;
    std::vector<std::unique_ptr<data::pimpl::dynamic_base>> slots;

    // While the slots are made and bound, the node gets only the running-index records.
    bool handingInitialData = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OpaqueNodeDataHolder)
};

} // namespace radedodade
