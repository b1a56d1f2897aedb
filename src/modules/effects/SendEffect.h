// The sending end of a send route ("SendFX"): adds its input, scaled by a smoothed and modulated
// gain, into the bus of a send container and leaves the audio that passes through it as it is.
#pragma once

#include "processors/effects/EffectProcessor.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <memory>

namespace vezu
{

class SendContainer;
struct SendContainerLink;

/** Containers are matched by position: "SendIndex" 1 is the first send container the module
    tree's iteration meets, 0 connects none. A send restored before its container existed
    connects once it is prepared.

    Threads: attributes from any thread (single atomic words, the gain taken over by the audio
    thread at its next block); connect from the thread that sets "SendIndex" or prepares, under
    the write side of the connection lock; processEffectRange on the audio thread only try-reads it and
    skips the block when a connect is in progress. */
class SendEffect final : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Gain = 0,
        ChannelOffset,
        SendIndex,
        Smoothing,
        numParameters
    };

    enum InternalChains
    {
        SendModulation = 0,
        numInternalChains
    };

    SendEffect (ModuleHost* mc, const juce::String& id);
    ~SendEffect() override;

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("SendFX");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Send Effect"; }
    juce::String getDescription() const override
    {
        return "A signal chain tool that allows to send the signal to a send container";
    }

    /** "Gain" in dB (-100 for nothing sent), the offset, the index, the smoothing switch. */
    float getAttribute (int index) const override;

    /** -100 dB, offset 0, index 0, smoothing on. */
    float getDefaultValue (int index) const override;

    /** The gain ramps over 80 ms in whole blocks; connects when an index is set but no live
        container is connected yet. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }

    /** The send's own fade follows the soft bypass, over the next block. */
    void setSoftBypass (bool shouldBeSoftBypassed, bool useFade) override;

    /** Audio thread: the send into the connected container's bus; the input stays untouched. */
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** Connects to the send container at this position (from 1) of the module tree; any other
        position disconnects. Never the audio thread. */
    void connect (int index);

    /** The connected container, if it still exists. */
    SendContainer* getConnectedContainer() const noexcept;

    /** The master effect's state, then "Gain", "ChannelOffset", "SendIndex" and "Smoothing". A
        missing value takes its default: a send without "Gain" sends nothing. */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    float chainValue (int sampleIndex) const noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother; // audio thread, prepare
    std::atomic<float> targetGain{ 0.0f };
    std::atomic<int> channelOffset{ 0 };
    std::atomic<int> sendIndex{ 0 };
    bool wasSoftBypassed = false; // audio thread
    std::atomic<bool> isSoftBypassed{ false };
    std::atomic<bool> smoothing{ true };

    mutable SimpleReadWriteLock connectionLock{ true };
    std::shared_ptr<SendContainerLink> link;

    JUCE_DECLARE_NON_COPYABLE (SendEffect)
};

} // namespace vezu
