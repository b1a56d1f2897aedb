// A modulation slot of a synth or effect (gain, pitch or a parameter): the chain that will
// combine its modulators. Until the modulator modules exist it holds no modulators and
// answers its mode's neutral values, so the synths that own it render unmodulated.
#pragma once

#include "processors/chains/Chain.h"
#include "processors/chains/ChainTypeRecords.h"
#include "processors/core/Processor.h"

#include <memory>

namespace vezu
{

class ModulatorChain : public Processor, public Chain
{
public:
    enum Mode
    {
        GainMode = 0,
        PitchMode = 1,
        OffsetMode = 2,
        CopyOrGainMode = 3,
        AdditiveMode = 4,
        CombinedMode = 5
    };

    class ExtraModulatorRuntimeTargetSource;

    ModulatorChain (ModuleHost* mc, const juce::String& id, int numVoices, int mode, Processor* parent);
    ~ModulatorChain() override;

    juce::Identifier getType() const override { return ChainTypeRecords::modulatorChain.getType(); }
    juce::String getName() const override { return ChainTypeRecords::modulatorChain.getName(); }
    juce::String getDescription() const override { return ChainTypeRecords::modulatorChain.getDescription(); }

    float getAttribute (int) const override { return 1.0f; }

    Processor* getChildProcessor (int index) override { return handler.getProcessor (index); }
    const Processor* getChildProcessor (int index) const override { return handler.getProcessor (index); }
    int getNumChildProcessors() const override { return handler.getNumProcessors(); }

    /** The chain's own module, as the module tree's chain restore expects. */
    Processor* getParentProcessor() override { return this; }
    const Processor* getParentProcessor() const override { return this; }
    Chain::Handler* getHandler() override { return &handler; }
    const Chain::Handler* getHandler() const override { return &handler; }
    void setFactoryType (FactoryType* newFactoryType) override;
    FactoryType* getFactoryType() const override { return factoryType.get(); }

    int getMode() const noexcept { return mode; }

    /** The explicit initial value when one is set, else 0 for the additive modes and 1. */
    float getInitialValue() const noexcept;
    void setExplicitInitialValue (float v) noexcept
    {
        explicitInitialValue = v;
        hasExplicitInitialValue = true;
    }

    void setScaleCentre (float c) noexcept { scaleCentre = c; }
    float getScaleCentre() const noexcept { return scaleCentre; }

    bool hasActiveModulators() const noexcept { return !isBypassed() && handler.getNumProcessors() > 0; }

    /** The value of the chain while it holds nothing that varies. */
    float getConstantValue() const noexcept { return getInitialValue(); }

    /** Fills count samples with b, or a ramp from c that stops one step short of b. */
    static void fillRamp (float* buffer, int count, float b, float c) noexcept;

    class ModulatorChainHandler : public Chain::Handler
    {
    public:
        explicit ModulatorChainHandler (ModulatorChain& c) : chain (c) {}

        void add (Processor* newProcessor, Processor* siblingToInsertBefore) override;
        void remove (Processor* processorToBeRemoved, bool deleteProcessor = true) override;
        Processor* getProcessor (int i) override { return modulators[i]; }
        const Processor* getProcessor (int i) const override { return modulators[i]; }
        int getNumProcessors() const override { return modulators.size(); }
        void clear() override;

    private:
        ModulatorChain& chain;
        juce::OwnedArray<Processor> modulators;
    };

protected:
    void applyAttribute (int, float) override {}

private:
    const int mode;
    float explicitInitialValue = 1.0f;
    bool hasExplicitInitialValue = false;
    float scaleCentre = 0.0f;
    ModulatorChainHandler handler{ *this };
    std::unique_ptr<FactoryType> factoryType;

    JUCE_DECLARE_NON_COPYABLE (ModulatorChain)
};

} // namespace vezu
