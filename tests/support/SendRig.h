// A root chain with send containers and send effects, rendering blocks of constants through its
// effect chain: the rig of the send effect and send container tests.
#pragma once

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/EffectTestRoot.h"
#include "modules/effects/SendEffect.h"
#include "modules/synths/SendContainer.h"
#include "modules/synths/SynthModuleTypes.h"
#include "processors/effects/EffectProcessorChain.h"
#include "support/ModuleHostFixtures.h"

namespace vezu::test
{

struct SendRig
{
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    SendRig()
    {
        registerEffectModuleTypes();
        registerSynthModuleTypes();
        root.prepareToPlay (sampleRate, blockSize);
    }

    SendContainer* addContainer (const juce::String& id, int numChannels)
    {
        auto* c = new SendContainer (mc.host(), id, 1);
        root.getHandler()->add (c, nullptr);
        c->getMatrix().setNumSourceChannels (numChannels);
        return c;
    }

    SendEffect* addSend (const juce::String& id)
    {
        auto* s = new SendEffect (mc.host(), id);
        root.getEffectChain()->getHandler()->add (s, nullptr);
        return s;
    }

    static void set (Processor& p, int index, float value)
    {
        p.setAttribute (index, value, juce::dontSendNotification);
    }

    /** A block of constants (channel c holds c + 1) through the root's effect chain. */
    void renderConstantBlock()
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            fillConstant (buffer, c, (float) (c + 1));

        root.renderNextBlock (buffer, events);
    }

    RootChainHost mc{ 16 };
    ModulatorSynthChain& root{ mc.root() };
    juce::AudioSampleBuffer buffer{ 2, blockSize };
    VezuEventList events;
};

} // namespace vezu::test
