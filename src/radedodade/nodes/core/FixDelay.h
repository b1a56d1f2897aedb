// "core.fix_delay": a non-interpolating delay of every channel by whole samples, one
// crossfading delay line per prepared channel.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "runtime/math/DelayLine.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::core
{

/** A "DelayTime" change fades from the old read position to the new one over "FadeTime"
    samples; one during a running fade waits for its end. Channels beyond the prepared count
    (and every channel before the first prepare) pass unchanged.

    Threads: prepare under the network's lock (the only place lines are built); the setters
    from any thread leave their values in the lines' mailboxes; the rest on the audio thread,
    allocation-free. */
class fix_delay
{
public:
    static constexpr int NumVoices = 1;
    static constexpr int lineSize = 65536;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "a non-interpolating delay line"; }

    /** One line per channel (rebuilt only when the count changes, new lines fade over 1024
        samples), each reset at the sample rate and the stored delay time. */
    void prepare (PrepareSpecs specs);

    /** Every line runs at its delay at once, with silence for its first delay samples. */
    void reset() noexcept;

    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept;
    void processFrame (StereoFrame& frame) noexcept;

    /** Any thread: milliseconds, truncated to whole samples at each line's rate (at most
        lineSize - 1). */
    void setDelayTime (double milliseconds) noexcept;

    /** Any thread: the fade length of every existing line, truncated to whole samples. */
    void setFadeTimeSamples (double samples) noexcept;

    void createParameters (ParameterDataList& list);

    int getNumLines() const noexcept { return lines.size(); }
    const vezu::DelayLine* getLine (int index) const noexcept { return lines[index]; }

private:
    void applyDelayTime (vezu::DelayLine& line) const noexcept;

    juce::OwnedArray<vezu::DelayLine> lines;
    std::atomic<double> delayTimeSeconds{ 0.1 };
};

} // namespace radedodade::core
