// "math.table" and "math.pack": each sample looks itself up, with linear interpolation, in the
// node's table (512 values over 0 ... 1) or slider pack (as many values as sliders).

#pragma once

#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataBase.h"
#include "radedodade/data/DynamicSlot.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/data/SlotEditorFactory.h"
#include "runtime/containers/VariableStorage.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::math
{

/** N = 512: the table node; N = 0: the slider pack node, whose size follows the pack. The data
    slot (a member, bound at initialise) hands the object over under its write lock; processing
    only tries the read lock and, while a writer holds it, looks up in the values it read last.
    A hand-over waits for a block that runs without the lock. */
template <int N> class complex_data_lut : public mothernode, public data::base
{
public:
    using SlotType = std::conditional_t<N == 512, data::pimpl::table, data::dynamic::sliderpack>;

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription();

    /** The object is the node's slot (see initialise). */
    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return data::pimpl::slot_editor_factory::create (static_cast<SlotType*> (object), updater, false);
    }

    complex_data_lut();
    ~complex_data_lut() override;

    /** Binds the data slot to the node; the node's inline editor is given the slot (a table or
        slider pack editor). Message or scripting thread. */
    void initialise (NodeBase* node);

    void setExternalData (const diza::ExternalData& d, int index) override;

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept;
    void processFrame (StereoFrame& frame) noexcept;

    SlotType& getDataSlot() noexcept { return slot; }

    /** The value at x (no lock; the caller has read access). */
    float lookup (float x) const noexcept;

private:
    /** The values of the last block that had read access, and the hand-over they came with. */
    struct ReadValues
    {
        const float* data = nullptr;
        int size = 0;
        vezu::ComplexDataUIBase* obj = nullptr;
        uint32_t handOver = 0;
    };

    static float lookupIn (const float* v, int numValues, float x) noexcept;

    /** Runs f (values, count), then moves the display to the first input sample. */
    template <typename F> void withValues (float firstSample, F&& f) noexcept;

    diza::ExternalData externalData;
    diza::VariableStorage values;
    ReadValues lastRead; // audio thread
    std::atomic<uint32_t> handOvers{ 0 };
    std::atomic<int> blocksInProgress{ 0 };
    SlotType slot; // last: it hands its own object over while constructed
};

} // namespace radedodade::math
