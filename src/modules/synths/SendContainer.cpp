#include "modules/synths/SendContainer.h"

#include "control/ModuleHost.h"
#include "processors/factory/Constrainers.h"

namespace vezu
{

SendContainer::SendContainer (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices), link (std::make_shared<SendContainerLink>())
{
    link->container.store (this);

    // No voices start here: nothing in its chain may wait for a note.
    if (auto* f = getEffectChain()->getFactoryType())
        f->setConstrainer (new NoMidiInputConstrainer());

    getMatrix().setEditorFlag (0, true);
    getEffectChain()->setForceMonoMode (true);
}

SendContainer::~SendContainer()
{
    // A send renders under the audio lock: once this is cut it finds the container gone.
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock);
    link->container.store (nullptr);
}

void SendContainer::prepareToPlay (double sampleRate, int blockSize)
{
    if (blockSize <= 0)
        return;

    ModulatorSynth::prepareToPlay (sampleRate, blockSize);

    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock);

    if (audioLock.mustStop())
        return;

    const int numChannels = getMatrix().getNumSourceChannels();

    if (internalBuffer.getNumChannels() != numChannels || internalBuffer.getNumSamples() != blockSize)
        internalBuffer.setSize (numChannels, blockSize);

    internalBuffer.clear();
}

void SendContainer::numSourceChannelsChanged()
{
    ModulatorSynth::numSourceChannelsChanged();

    if (getSampleRate() > 0.0)
        prepareToPlay (getSampleRate(), getLargestBlockSize());
}

void SendContainer::renderNextBlock (juce::AudioSampleBuffer& outputBuffer, VezuEventList& inputEvents)
{
    auto& bus = internalBuffer;

    if (isBypassedForRendering())
    {
        bus.clear();
        return;
    }

    int n = outputBuffer.getNumSamples();
    prepareEvents (inputEvents, n);

    const int busLength = bus.getNumSamples();
    const int numChannels = bus.getNumChannels();

    if (n < busLength)
    {
        // Taking the bus's write pointers for the view marks it as written, so that a tail of its
        // effects still comes out when nothing was sent.
        juce::AudioSampleBuffer view (bus.getArrayOfWritePointers(), numChannels, n);
        effectChain->renderVoiceRange (view, 0, n);
        effectChain->renderMasterEffects (view);
    }
    else
    {
        n = busLength;
        effectChain->renderVoiceRange (bus, 0, n);
        effectChain->renderMasterEffects (bus);
    }

    const bool anythingSent = n > 0 && !bus.hasBeenCleared();

    if (anythingSent)
    {
        for (int i = 0; i < numChannels; ++i)
        {
            const int o = getMatrix().getConnectionForSourceChannel (i);

            // addFrom copies into an output still flagged clear, and adds otherwise.
            if (juce::isPositiveAndBelow (o, outputBuffer.getNumChannels()))
                outputBuffer.addFrom (o, 0, bus, i, 0, n);
        }
    }

    if (n > 0 && numChannels > 0)
    {
        juce::AudioSampleBuffer block (bus.getArrayOfWritePointers(), numChannels, n);
        getMatrix().setGainValuesFromBuffers (block, &outputBuffer, true);

        auto d = getDisplayValues();
        d.outL = anythingSent ? block.getMagnitude (0, 0, n) : 0.0f;
        d.outR = anythingSent ? block.getMagnitude (juce::jmin (1, numChannels - 1), 0, n) : 0.0f;
        setDisplayValues (d);
    }

    bus.clear();
}

} // namespace vezu
