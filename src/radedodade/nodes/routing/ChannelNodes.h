// Routing nodes that move channels within one block: the mid/side encoder and decoder, and the
// selector that moves a group of channels to or from a channel index.

#pragma once

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/routing/RoutingBases.h"

#include <atomic>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::routing
{

/** A node that maps each stereo sample pair in place with Coding::apply; other channel counts
    pass unchanged. Coding gives the node's id and description. */
template <typename Coding> struct ms_coder
{
    static constexpr int NumVoices = 1;
    static const char* getDescription() { return Coding::description; }

    static juce::Identifier getNodeTypeId()
    {
        static const juce::Identifier id (Coding::id);
        return id;
    }

    void prepare (PrepareSpecs) noexcept {}
    void reset() noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void createParameters (ParameterDataList&) {}

    void process (ProcessDataDyn& d) noexcept
    {
        if (d.numChannels != 2)
            return;

        for (int i = 0; i < d.numSamples; ++i)
            Coding::apply (d.channels[0][i], d.channels[1][i]);
    }

    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame& f) noexcept { Coding::apply (f[0], f[1]); }
};

struct ms_encoding
{
    static constexpr const char* id = "ms_encode";
    static constexpr const char* description = "A MS encoder (`L-R -> M-S`)";

    static void apply (float& l, float& r) noexcept
    {
        const float m = (l + r) * 0.5f;
        const float s = (l - r) * 0.5f;
        l = m;
        r = s;
    }
};

struct ms_decoding
{
    static constexpr const char* id = "ms_decode";
    static constexpr const char* description = "A MS decoder (`M-S -> L-R`)";

    static void apply (float& m, float& s) noexcept
    {
        const float l = m + s;
        const float r = m - s;
        m = l;
        s = r;
    }
};

using ms_encode = ms_coder<ms_encoding>;
using ms_decode = ms_coder<ms_decoding>;

/** Moves "NumChannels" channels: from "ChannelIndex" on to the front, or with "SelectOutput"
    from the front to "ChannelIndex"; "ClearOtherChannels" silences the rest. */
template <int NV> class selector : public selector_base, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A dynamic router of the first channel (pair)"; }

    selector() : polyphonic_base (getNodeTypeId()) {}

    void prepare (PrepareSpecs specs) noexcept
    {
        numChannelsPrepared = specs.numChannels;
        channelIndex.prepare (specs.voiceIndex);
    }

    void reset() noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}

    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { processValues (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { processValues (f.data(), 2); }

    /** Any thread. Rounded to the nearest (halves to even), 0 ... 16. */
    void setChannelIndex (double v) noexcept;
    void setNumChannels (double v) noexcept;
    void setSelectOutput (double v) noexcept { selectOutput.store (v > 0.5, std::memory_order_relaxed); }
    void setClearOtherChannels (double v) noexcept { clearOthers.store (v > 0.5, std::memory_order_relaxed); }

    void createParameters (ParameterDataList& list);

    int getChannelIndex() const noexcept { return channelIndex.getCurrent().load (std::memory_order_relaxed); }
    int getNumChannelsToMove() const noexcept { return numChannels.load (std::memory_order_relaxed); }

private:
    void processValues (float* values, int count) noexcept;

    int numChannelsPrepared = 0;
    PerVoiceData<std::atomic<int>, NV> channelIndex;
    std::atomic<int> numChannels{ 1 };
    std::atomic<bool> selectOutput{ false };
    std::atomic<bool> clearOthers{ true };
};

} // namespace radedodade::routing
