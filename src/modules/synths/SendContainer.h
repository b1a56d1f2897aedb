// The receiving end of a send route ("SendContainer"): a synth without voices whose internal
// buffer is a bus that send effects add into; it runs its effect chain over the bus and adds the
// result to its parent's output through its routing matrix.
#pragma once

#include "processors/synth/ModulatorSynth.h"

#include <atomic>
#include <memory>

namespace vezu
{

class SendContainer;

/** What a send holds of its container: it points at the container until the container goes. */
struct SendContainerLink
{
    std::atomic<SendContainer*> container{ nullptr };
};

/** Threads: the sends write the bus on the audio thread while their own synths render; the
    container reads and clears it when it renders itself. Preparation resizes the bus under the
    audio lock, and the destructor cuts the sends' links under it, so a send that
    renders never writes into a container being deleted. */
class SendContainer final : public ModulatorSynth
{
public:
    SendContainer (ModuleHost* mc, const juce::String& id, int numVoices);
    ~SendContainer() override;

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("SendContainer");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Send Container"; }
    juce::String getDescription() const override
    {
        return "A signal chain tool that allows to receive the signal from a Send FX";
    }

    float getAttribute (int) const override { return 1.0f; }

    /** The synth's preparation, then a bus of one channel per matrix source channel and the
        block size. Nothing for a block size of 0 or less. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** The bus follows the matrix. */
    void numSourceChannelsChanged() override;

    /** Audio thread: the effect chain over the bus, the bus into the output, the bus cleared.
        A container bypassed for rendering only clears the bus. */
    void renderNextBlock (juce::AudioSampleBuffer& outputBuffer, VezuEventList& inputEvents) override;

    /** The bus the sends add into (audio thread). */
    juce::AudioSampleBuffer& getBus() noexcept { return internalBuffer; }

    std::shared_ptr<SendContainerLink> getLink() const { return link; }

protected:
    void applyAttribute (int, float) override {}

private:
    std::shared_ptr<SendContainerLink> link;

    JUCE_DECLARE_NON_COPYABLE (SendContainer)
};

} // namespace vezu
