/*
 * Adds a scaled copy of its input to the bus of a send container found by position in the module
 * tree. connect searches the tree and swaps in a shared link, whose container pointer can be null;
 * the audio callback reads that link under a try-lock and returns without sending when there is no
 * container. Gain changes, modulation and soft bypass all end up as one start gain and one end
 * gain per call, between which the bus addition ramps. The index is kept even when no container
 * matches, so prepareToPlay can search again.
 */
#include "modules/effects/SendEffect.h"

#include "control/ModuleHost.h"
#include "modules/effects/EffectAttributeState.h"
#include "modules/synths/SendContainer.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <cmath>

namespace vezu
{

namespace
{
// Attribute values are whole numbers here; NaN or a far-off value must not reach the cast.
int sendEffectToWholeNumber (float value) noexcept
{
    return std::isfinite (value) ? (int) juce::jlimit (-65536.0f, 65536.0f, value) : 0;
}

// Depth first, a parent before its children, so the order in the array is the numbering
// "SendIndex" refers to. The caller has to keep the tree from changing while this runs.
void collectContainers (Processor* p, juce::Array<SendContainer*>& containers)
{
    if (auto* c = dynamic_cast<SendContainer*> (p))
        containers.add (c);

    for (int i = 0; i < p->getNumChildProcessors(); ++i)
        if (auto* child = p->getChildProcessor (i))
            collectContainers (child, containers);
}
} // namespace

SendEffect::SendEffect (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    addModulationChain ("Send Modulation", Modulation::GainMode);

    for (auto* name : { "Gain", "ChannelOffset", "SendIndex", "Smoothing" })
        parameterNames.add (name);

    completeModulationChains();
}

SendEffect::~SendEffect() = default;

float SendEffect::getAttribute (int index) const
{
    switch (index)
    {
    case Gain:
    {
        const float g = targetGain.load();
        return g > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (g)) : -100.0f;
    }
    case ChannelOffset:
        return (float) channelOffset.load();
    case SendIndex:
        return (float) sendIndex.load();
    case Smoothing:
        return smoothing.load() ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float SendEffect::getDefaultValue (int index) const
{
    switch (index)
    {
    case Gain:
        return -100.0f;
    case ChannelOffset:
    case SendIndex:
        return 0.0f;
    default:
        return 1.0f;
    }
}

void SendEffect::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Gain:
        // The audio thread works with linear gain; -100 dB and below store exactly 0, which
        // getAttribute turns back into -100.
        targetGain.store (value > -100.0f ? std::pow (10.0f, value * 0.05f) : 0.0f);
        break;
    case ChannelOffset:
        channelOffset.store (sendEffectToWholeNumber (value));
        break;
    case SendIndex:
        connect (sendEffectToWholeNumber (value));
        break;
    case Smoothing:
        smoothing.store (value > 0.5f);
        break;
    default:
        break;
    }
}

void SendEffect::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    if (sampleRate > 0.0)
    {
        // The gain moves once per block: 80 ms in whole blocks.
        const double blocks = sampleRate / (double) (blockSize < 2 ? 1 : blockSize);
        // At 48000 Hz and 512 samples that is 93.75 blocks a second and 7.5 steps, floored to 7.
        // Very large blocks give 0 steps, and the smoother then jumps to a new target.
        gainSmoother.reset ((int) std::floor (blocks * 0.08));
        gainSmoother.setCurrentAndTargetValue (targetGain.load());
    }

    // A live connection is kept here; the search is repeated only for an index whose container was
    // not found or has gone.
    if (sendIndex.load() != 0 && getConnectedContainer() == nullptr)
        connect (sendIndex.load());
}

void SendEffect::setSoftBypass (bool shouldBeSoftBypassed, bool useFade)
{
    isSoftBypassed.store (shouldBeSoftBypassed);
    MasterEffectProcessor::setSoftBypass (shouldBeSoftBypassed, useFade);
}

void SendEffect::connect (int index)
{
    sendIndex.store (index);

    auto* mc = getModuleHost();
    Processor* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
    {
        root = this;

        while (auto* parent = root->getParentProcessor())
            root = parent;
    }

    // Holding the audio lock keeps the tree still as well (every edit of it takes both locks),
    // and taking the iterator lock after it would invert their order.
    const bool audioHeld = mc != nullptr && mc->isLockHeldByCurrentThread (LockHelpers::Type::AudioLock);
    LockHelper itLock (mc, LockHelpers::Type::IteratorLock, !audioHeld);

    SendContainer* found = nullptr;

    if (index > 0)
    {
        juce::Array<SendContainer*> containers;
        collectContainers (root, containers);
        // juce::Array returns a null pointer for an index out of range, so asking for 5 with 3
        // containers disconnects.
        found = containers[index - 1];
    }

    auto newLink = found != nullptr ? found->getLink() : nullptr;

    {
        // Only the pointer swap happens under the write lock, since the audio thread skips its
        // send for as long as the lock is held.
        const SimpleReadWriteLock::ScopedWriteLock sl (connectionLock);
        std::swap (link, newLink);
    }

    // The old link goes here, outside the lock and off the audio thread.
}

SendContainer* SendEffect::getConnectedContainer() const noexcept
{
    const SimpleReadWriteLock::ScopedReadLock sl (connectionLock);
    return link != nullptr ? link->container.load() : nullptr;
}

float SendEffect::chainValue (int sampleIndex) const noexcept
{
    // A chain without modulators leaves the gain as it is.
    const auto* c = getBufferedChain (SendModulation);
    return (c != nullptr && c->getChain()->isActive()) ? c->getValueAt (sampleIndex) : 1.0f;
}

void SendEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    const SimpleReadWriteLock::ScopedTryReadLock sl (connectionLock);

    // A connect is swapping the container right now: this block sends nothing.
    if (!sl.holdsLock() && !connectionLock.writeAccessIsLockedByCurrentThread())
        return;

    auto* target = link != nullptr ? link->container.load() : nullptr;

    if (target == nullptr || numSamples <= 0 || b.getNumChannels() == 0)
        return;

    auto& bus = target->getBus();

    const float t = targetGain.load();
    float before, after;

    if (smoothing.load())
    {
        if (t != gainSmoother.getTargetValue())
            gainSmoother.setTargetValue (t);

        // The next call starts from the value this one ends on, so the smoothed gain has no step
        // between calls.
        before = gainSmoother.getCurrentValue();
        after = gainSmoother.getNextValue();
    }
    else
    {
        gainSmoother.setCurrentAndTargetValue (t);
        before = after = t;
    }

    const bool bypassedNow = isSoftBypassed.load();
    // A change of the bypass state is spread over this call: entering ramps from the running gain
    // to 0, leaving ramps from 0 up to it, and a call bypassed at both ends adds with gain 0.
    const float startGain = wasSoftBypassed ? 0.0f : before * chainValue (startSample);
    const float endGain = bypassedNow ? 0.0f : after * chainValue (startSample + numSamples - 1);
    wasSoftBypassed = bypassedNow;

    const int numBusChannels = bus.getNumChannels();
    // Keeps room for a stereo pair: on a bus of 4 channels an offset of 3 becomes 2. On a mono bus
    // the result is 0, and the loop drops the second channel.
    const int first = juce::jmax (0, juce::jmin (channelOffset.load(), numBusChannels - 2));
    // The bus may hold fewer samples than the range asks for, so the length is cut to what remains
    // after startSample.
    const int n = juce::jmin (numSamples, bus.getNumSamples() - startSample);

    if (n <= 0)
        return;

    // Channel 0 always, channel 1 only from a stereo input.
    const int numSent = b.getNumChannels() == 2 ? 2 : 1;

    for (int i = 0; i < numSent; ++i)
    {
        const int destination = first + i;

        if (destination >= numBusChannels)
            continue;

        if (startGain != endGain)
            bus.addFromWithRamp (destination, startSample, b.getReadPointer (i, startSample), n, startGain, endGain);
        else
            bus.addFrom (destination, startSample, b, i, startSample, n, startGain);
    }
}

juce::ValueTree SendEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (*this, v, { Gain, ChannelOffset, SendIndex, Smoothing });
    return v;
}

void SendEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);
    // A missing value reads as 0 (a send without its gain sends at 0 dB); smoothing stays on.
    EffectAttributeState::restoreAttributes (*this, v, { Gain, ChannelOffset, SendIndex, Smoothing },
                                             [] (int i) { return i == Smoothing ? 1.0f : 0.0f; });
}

} // namespace vezu
