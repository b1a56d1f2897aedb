// A main controller whose root is a real "Master Chain", for rendering effects the way the
// effect chain does, and helpers that fill and measure blocks.
#pragma once

#include "engine/MainController.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <cmath>
#include <memory>

namespace vezu::test
{

class EffectTestController : public MainController
{
public:
    EffectTestController() { chain = std::make_unique<ModulatorSynthChain> (this, "Master Chain", 16); }

    ~EffectTestController() override
    {
        chain.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    ModulatorSynthChain* getMainSynthChain() override { return chain.get(); }
    const ModulatorSynthChain* getMainSynthChain() const override { return chain.get(); }

    ModulatorSynthChain& root() { return *chain; }

private:
    std::unique_ptr<ModulatorSynthChain> chain;
};

/** Channel c holds a sine of the given amplitude, frequency 1 kHz at 44.1 kHz by default,
    continuing from the sample index offset. */
inline void fillSine (juce::AudioSampleBuffer& b, int channel, float amplitude, juce::int64 offset = 0,
                      double frequency = 1000.0, double sampleRate = 44100.0)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (channel, i,
                     amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                   (double) (offset + i) / sampleRate));
}

inline void fillConstant (juce::AudioSampleBuffer& b, int channel, float value)
{
    juce::FloatVectorOperations::fill (b.getWritePointer (channel), value, b.getNumSamples());
}

} // namespace vezu::test
