// "core.table": a symmetrical waveshaper that reads the magnitude of each sample from a
// lookup table and keeps the sample's sign.

#pragma once

#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataBase.h"
#include "radedodade/nodes/core/Gain.h"

#include <juce_core/juce_core.h>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::core
{

/** Each sample x becomes sign (x) · |x| · T (|x|), T read between the two neighbouring table
    values at |x| · size (the last value from |x| = 1 on). The last shaped value of a call is the
    modulation output (sent when it changed) and, after every call, the table's display position.

    Threads: setExternalData on the thread that hands over the table, under the table's write
    lock; the rest on the audio thread. While another thread holds or takes the table's lock,
    and while the table has no values, the signal passes unchanged. */
class table : public mothernode, public data::base
{
public:
    static constexpr int NumVoices = 1;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "a (symmetrical) lookup table based waveshaper"; }

    /** The ramp of smoothedValue: 20 ms at the rate (rounded, halves to even), 0 without a rate. */
    void prepare (PrepareSpecs specs) noexcept;

    const SmoothedFloat& getSmoothedValue() const noexcept { return smoothedValue; }

    /** smoothedValue jumps to its target; the modulation output restarts at 0 (sent at the next
        modulation call). */
    void reset() noexcept;

    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept { processSamples (frame.data(), 1); }
    void processFrame (StereoFrame& frame) noexcept { processSamples (frame.data(), 2); }

    /** The table the node reads (its values, their count and the object). */
    void setExternalData (const diza::ExternalData& d, int index) noexcept override;

    /** True, with the value, when the last shaped value changed since the previous call. */
    bool handleModulation (double& value) noexcept;

    /** The shaped value runs 0 ... 1 for inputs within -1 ... 1: targets map it onto their range. */
    static constexpr bool isNormalisedModulation() { return true; }

    /** The shaped magnitude |x| · T (|x|) over the given values. */
    static float lookup (const float* values, int numValues, float x) noexcept;

private:
    /** In place over count samples; false when the table could not be read. */
    bool shape (float* samples, int count, float& last) noexcept;
    void processSamples (float* samples, int count) noexcept;
    void finishCall (float last) noexcept;

    diza::ExternalData tableData;
    SmoothedFloat smoothedValue;
    float modValue = 0.0f;
    bool modChanged = true;
};

} // namespace radedodade::core
