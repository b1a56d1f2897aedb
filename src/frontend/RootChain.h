// The root of the module tree as far as the frontend builds it today: the "Master Chain" with
// its effect chain "FX". Audio passes through unchanged; the restore builds every effect whose
// type has a creator and reports every entry it could not build.
#pragma once

#include "processors/chains/Chain.h"
#include "processors/core/Processor.h"

namespace vezu
{

class RootChain final : public Processor
{
public:
    /** Message thread. */
    RootChain (MainController* mc, int numVoices);
    ~RootChain() override;

    juce::Identifier getType() const override { return "SynthChain"; }
    juce::String getDescription() const override { return "Master Chain"; }
    float getAttribute (int) const override { return 0.0f; }

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return 1; }
    int getNumInternalChains() const override { return 1; }

    /** The effect chain "FX". */
    Processor& getEffectChain() noexcept;

    /** The restore: the effect chain from the entry of type "EffectChain", every other entry of
        the root is reported as not built. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The entries (type and id) that the last restore could not build, in tree order. */
    const juce::StringArray& getUnbuiltEntries() const noexcept { return unbuilt; }

    /** The ids of the effect entries of the last restore, in order, built or not. */
    const juce::StringArray& getEffectSlots() const noexcept { return effectSlots; }

protected:
    void applyAttribute (int, float) override {}

private:
    class EffectChain;
    std::unique_ptr<EffectChain> effectChain;
    juce::StringArray unbuilt, effectSlots;
};

} // namespace vezu
