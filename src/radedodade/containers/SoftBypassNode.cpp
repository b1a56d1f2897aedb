/*
 * Crossfades between the untouched input and the children's output when the bypass state changes.
 * Setters only store atomics; takeRequests turns them into a ramp target (0 bypassed, 1 active) at
 * the start of process, processFrame and reset. While the ramp moves, the children get a faded
 * copy of the input; once it rests, they run on the signal itself or are skipped.
 */
#include "radedodade/containers/SoftBypassNode.h"

#include "radedodade/containers/BlockChunks.h"

namespace radedodade
{

namespace
{
constexpr int softBypassNodeMaxFrameChannels = 8;
}

SoftBypassNode::SoftBypassNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);

    smoothingTime.setAdditionalCallback (
        [this] (const juce::Identifier&, const juce::var& v)
        {
            // Stored before the flag's release, so whoever sees the flag also sees this time.
            requestedSmoothingTime.store (juce::jlimit (0, 1000, (int) v), std::memory_order_relaxed);
            smoothingTimeChanged.store (true, std::memory_order_release);
        });

    smoothingTime.initialise (this);
    currentSmoothingTime = requestedSmoothingTime.load();
    smoothingTimeChanged = false;

    initListeners();
}

void SoftBypassNode::setBypassed (bool shouldBeBypassed)
{
    NodeBase::setBypassed (shouldBeBypassed);
    requestedBypass.store (shouldBeBypassed, std::memory_order_release);
}

void SoftBypassNode::takeRequests()
{
    if (smoothingTimeChanged.exchange (false, std::memory_order_acquire))
    {
        currentSmoothingTime = requestedSmoothingTime.load (std::memory_order_relaxed);

        if (sampleRate > 0.0)
        {
            ramp.setRampLength (SmoothedFloat::stepsForMilliseconds (sampleRate, currentSmoothingTime));
            // A new time ends a running fade at its end value; a bypass change found below then
            // ramps with the new length.
            ramp.setValueWithoutRamp (wrapperBypassed ? 0.0f : 1.0f);
        }
    }

    const auto b = requestedBypass.load (std::memory_order_acquire);

    if (b != wrapperBypassed)
    {
        wrapperBypassed = b;
        ramp.setTarget (b ? 0.0f : 1.0f);

        // The fade-in starts from reset children.
        if (!b)
            obj.reset();
    }
}

void SoftBypassNode::prepare (PrepareSpecs specs)
{
    SerialNode::prepare (specs);

    sampleRate = specs.sampleRate;
    preparedBlockSize = juce::jmax (0, specs.blockSize);
    preparedChannels = juce::jlimit (0, maxChannels, specs.numChannels);

    // At least one channel is allotted, so wetBuffer is never empty after a block size above 1.
    if (preparedBlockSize > 1)
    {
        rampBuffer.assign ((size_t) preparedBlockSize, 0.0f);
        wetBuffer.assign ((size_t) (preparedBlockSize * juce::jmax (1, preparedChannels)), 0.0f);
    }

    // Cleared before the time is read: a change arriving in between sets the flag again for the
    // next takeRequests.
    smoothingTimeChanged.store (false);
    currentSmoothingTime = requestedSmoothingTime.load();
    wrapperBypassed = requestedBypass.load();

    ramp.setRampLength (sampleRate > 0.0 ? SmoothedFloat::stepsForMilliseconds (sampleRate, currentSmoothingTime) : 0);
    ramp.setValueWithoutRamp (wrapperBypassed ? 0.0f : 1.0f);
}

void SoftBypassNode::process (ProcessDataDyn& d)
{
    takeRequests();

    if (ramp.isRamping() && !wetBuffer.empty())
        forEachBlockPiece (d, preparedBlockSize, [this] (ProcessDataDyn& piece) { processPiece (piece); });
    else if (!wrapperBypassed)
        obj.process (d);
}

void SoftBypassNode::processPiece (ProcessDataDyn& d)
{
    // The ramp may have ended in an earlier piece of the same block.
    if (!ramp.isRamping())
    {
        if (!wrapperBypassed)
            obj.process (d);

        return;
    }

    const auto n = d.numSamples;
    const auto numChannels = juce::jmin (d.numChannels, preparedChannels);

    // One value per sample, shared by the channels, so the ramp advances once per sample.
    for (int i = 0; i < n; ++i)
        rampBuffer[(size_t) i] = juce::jlimit (0.0f, 1.0f, ramp.valueThenAdvance());

    float* wet[maxChannels] = {};

    for (int c = 0; c < numChannels; ++c)
    {
        // Packed n apart, which fits only while n stays within preparedBlockSize.
        wet[c] = wetBuffer.data() + c * n;
        juce::FloatVectorOperations::multiply (wet[c], d.channels[c], rampBuffer.data(), n);
    }

    ProcessDataDyn wd = d;
    wd.channels = wet;
    wd.numChannels = numChannels;
    obj.process (wd);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = d.channels[c];

        for (int i = 0; i < n; ++i)
        {
            const auto r = rampBuffer[(size_t) i];
            // The ramp acts on the children's input and again here: with r = 0.5, an input of 1
            // through children that change nothing gives 0.5 + 0.5 * 0.5 = 0.75.
            out[i] = (1.0f - r) * out[i] + r * wet[c][i];
        }
    }
}

void SoftBypassNode::processFrame (FrameView& f)
{
    // Keeps y within bounds; other widths pass unchanged and leave requests pending.
    if (f.numChannels < 1 || f.numChannels > softBypassNodeMaxFrameChannels)
        return;

    takeRequests();

    if (ramp.isRamping())
    {
        const auto g = ramp.valueThenAdvance();
        float y[softBypassNodeMaxFrameChannels];

        for (int c = 0; c < f.numChannels; ++c)
            y[c] = f.data[c] * g;

        FrameView wet{ y, f.numChannels };
        obj.processFrame (wet);

        for (int c = 0; c < f.numChannels; ++c)
            f.data[c] = f.data[c] * (1.0f - g) + g * y[c];
    }
    else if (!wrapperBypassed)
    {
        obj.processFrame (f);
    }
}

void SoftBypassNode::handleVezuEvent (vezu::VezuEvent& e)
{
    obj.handleVezuEvent (e);
}

void SoftBypassNode::reset()
{
    takeRequests();
    // After takeRequests, so a pending bypass change takes effect without a fade.
    ramp.jump();
    obj.reset();
}

} // namespace radedodade
