// The soft bypass container: a serial container whose bypass (its "Bypassed" property or a
// bypass connection) fades between its children's output and the unchanged input over
// "SmoothingTime" milliseconds. The one node kind a bypass connection may target.
//
// Bypass and "SmoothingTime" changes may come from any thread: they only store requests, and the
// audio thread takes them up at its next block or frame, so the ramp and the children's reset on
// un-bypass are only ever touched by the thread that processes. Prepare and reset take them up
// at once.

#pragma once

#include "radedodade/core/NodeContainer.h"
#include "radedodade/nodes/core/Gain.h"

#include <atomic>
#include <vector>

namespace radedodade
{

class SoftBypassNode : public SerialNode
{
public:
    SoftBypassNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "Allows soft bypassing without clicks"; }

    /** Any thread: stores the request for the audio thread. */
    void setBypassed (bool shouldBeBypassed) override;

    /** Sets the ramp length for the rate and ends any fade; the fade's scratch memory is sized
        here for the block size and channel count. */
    void prepare (PrepareSpecs specs) override;

    /** A running fade cross-fades the whole block (in prepared-size pieces for longer blocks). */
    void process (ProcessDataDyn& data) override;

    /** Frames of 1 to 8 channels; others pass unchanged. */
    void processFrame (FrameView& data) override;
    void handleVezuEvent (vezu::VezuEvent& e) override;

    /** A running fade jumps to its end, then every child is reset. */
    void reset() override;

    /** The ramp's length and steps left (audio thread, or tests between blocks). */
    int getNumRampSteps() const noexcept { return ramp.getRampLength(); }
    int getRampStepsLeft() const noexcept { return ramp.getStepsLeft(); }

private:
    void takeRequests();
    void processPiece (ProcessDataDyn& d);

    NodePropertyT<int> smoothingTime{ PropertyIds::SmoothingTime, 20 };
    DynamicSerialProcessor obj;

    std::atomic<bool> requestedBypass{ false };
    std::atomic<int> requestedSmoothingTime{ 20 };
    std::atomic<bool> smoothingTimeChanged{ false };

    // Audio thread (or the preparing thread while the audio thread is kept out).
    bool wrapperBypassed = false;
    int currentSmoothingTime = 20;
    double sampleRate = 0.0;
    SmoothedFloat ramp;
    std::vector<float> rampBuffer, wetBuffer;
    int preparedBlockSize = 0, preparedChannels = 0;
};

} // namespace radedodade
