// The placeholder master effect ("EmptyFX"): it holds a slot in the chain and does nothing.
#pragma once

#include "processors/effects/EffectProcessor.h"

namespace vezu
{

/** No attributes, no processing; its state is the master effect's. */
class EmptyFX final : public MasterEffectProcessor
{
public:
    EmptyFX (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id) { completeModulationChains(); }

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("EmptyFX");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Empty"; }
    juce::String getDescription() const override { return "A simple effect that does nothing."; }

    float getAttribute (int) const override { return 0.0f; }

    bool hasTail() const override { return false; }

    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

protected:
    void applyAttribute (int, float) override {}

private:
    JUCE_DECLARE_NON_COPYABLE (EmptyFX)
};

} // namespace vezu
