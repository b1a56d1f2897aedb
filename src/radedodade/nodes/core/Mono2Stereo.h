// "core.mono2stereo": the first channel copied over the second.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <algorithm>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::core
{

// It keeps no state between calls, so prepare, reset and the event handler have nothing to do and
// one voice is enough.
struct mono2stereo
{
    static constexpr int NumVoices = 1;
    static constexpr bool isPolyphonic() { return false; }
    static const char* getDescription() { return "converts a mono signal to a stereo signal (`L->L+R`)"; }

    static juce::Identifier getNodeTypeId()
    {
        static const juce::Identifier nodeId ("mono2stereo");
        return nodeId;
    }

    void prepare (PrepareSpecs) noexcept {}
    void reset() noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void createParameters (ParameterDataList&) {}

    /** Channels after the second are left alone; one channel passes. */
    void process (ProcessDataDyn& data) noexcept
    {
        // The check also keeps channels[1] from being read when there is only one channel.
        if (data.numChannels > 1)
            std::copy (data.channels[0], data.channels[0] + data.numSamples, data.channels[1]);
    }

    void processFrame (MonoFrame&) noexcept {}
    // The second channel's old content is replaced, not mixed: a frame of 0.5 and -0.2 becomes 0.5
    // and 0.5.
    void processFrame (StereoFrame& frame) noexcept { frame[1] = frame[0]; }
};

} // namespace radedodade::core
