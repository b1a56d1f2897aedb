// "core.peak" and "core.peak_unscaled": the level of each block or frame as a modulation
// value, sent after every processing call; the audio passes unchanged.

#pragma once

#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DisplayBufferBase.h"

#include <juce_core/juce_core.h>

namespace vezu
{
class VezuEvent;
}

namespace radedodade
{
struct PolyHandler;
}

namespace radedodade::core
{

/** Absolute: the largest magnitude of any channel ("core.peak", a 0 ... 1 output). Otherwise
    the sample of the larger excursion with its sign, the positive one on a tie
    ("core.peak_unscaled"). Each call replaces the value: there is no hold or decay.

    Threads: prepare under the network's lock, the rest on the audio thread. */
template <bool Absolute> class peak_base : public data::display_buffer_base<1>
{
public:
    static constexpr int NumVoices = 1;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription();

    /** Keeps the voice handler only while polyphony is on (a polyphonic network shows voice 0);
        the display buffer keeps its own shape and rate. */
    void prepare (PrepareSpecs specs) override;

    void reset() noexcept { peakValue = 0.0; }

    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept
    {
        measure (frame.data(), 1);
        updateDisplay (1);
    }

    void processFrame (StereoFrame& frame) noexcept
    {
        measure (frame.data(), 2);
        updateDisplay (1);
    }

    /** Always a new value. */
    bool handleModulation (double& value) const noexcept
    {
        value = peakValue;
        return true;
    }

    static constexpr bool isNormalisedModulation() { return Absolute; }

    double getPeakValue() const noexcept { return peakValue; }

    /** Whether the display may take this call's value: not for voices other than 0. */
    bool shouldWriteDisplay() const noexcept;

private:
    void measure (const float* frame, int numChannels) noexcept;
    void store (float lo, float hi) noexcept;

    /** The value once per sample of the call, skipped while the buffer's lock is busy. */
    void updateDisplay (int numSamples) noexcept;

    double peakValue = 0.0;
    PolyHandler* polyHandler = nullptr;
};

using peak = peak_base<true>;
using peak_unscaled = peak_base<false>;

} // namespace radedodade::core
