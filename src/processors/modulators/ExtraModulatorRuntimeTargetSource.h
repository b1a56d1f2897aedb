// The extra modulation chains a host module offers to the DSP network it runs: the network tells
// it which root parameters to drive and how; the hosted block reads the chains' values.
#pragma once

#include "processors/modulators/ModulatorChain.h"

#include <functional>

namespace radedodade::modulation
{
struct ParameterProperties;
}

namespace vezu
{

class ModulatorChain::ExtraModulatorRuntimeTargetSource : public runtime_target::signal_source_list
{
public:
    /** What a chain starts from for one root parameter. */
    struct ParameterInitData
    {
        double value = 0.0;
        juce::NormalisableRange<double> range;
        bool inverted = false;
        std::function<juce::String (double)> converter;
    };

    using InitDataFunction = std::function<ParameterInitData (int parameterIndex)>;

    virtual ~ExtraModulatorRuntimeTargetSource() = default;

    /** Sets the chains up from the record, one chain per slot. Runs under the network's write
        lock. Hosts that build their chains once need nothing here. */
    virtual void onModulationPropertiesChanged (const radedodade::modulation::ParameterProperties& /*record*/,
                                                const InitDataFunction& /*getInitData*/)
    {
    }

    /** The host's chains from firstIndex on drive the network: they include the monophonic
        values, always compute them, share no buffer, detect no constant blocks and stay in 0 ... 1.
        Message thread, before the network runs. */
    void addModulationChains (const juce::OwnedArray<BufferedChain>& ownerChains, int firstIndex);

    static constexpr int runtimeHash = 5000;
    static constexpr int runtimeType = 5;

    int getRuntimeHash() const override { return runtimeHash; }
    int getType() const override { return runtimeType; }

    /** Message thread: a reader more or one less. Its table has one slot per extra chain, in
        order, each reading that chain's own block, with the first chain owner's rate and block
        size; every chain counts the reader, so it publishes its blocks while one is connected. A
        reader that goes gets an empty table. False (nothing changes) without extra chains, for a
        reader already listed or one that was not. */
    bool connect (bool shouldConnect, runtime_target::typed_target<radedodade::modulation::SignalSource>* target);

    bool connectTarget (runtime_target::typed_target<radedodade::modulation::SignalSource>* target) override
    {
        return connect (true, target);
    }
    bool disconnectTarget (runtime_target::typed_target<radedodade::modulation::SignalSource>* target) override
    {
        return connect (false, target);
    }

    /** A knob query for a network parameter: the chain index is the table's byte for the
        parameter (0 ... 15) while the network has modulated parameters, else none. */
    ModulationDisplayValue::QueryFunction* createQueryFunction (const juce::uint8* chainIndexPerParameter,
                                                                int numModulatedParameters, int parameterIndex) const;

    /** Audio thread. */
    virtual int getNumExtraModulationChains() const noexcept { return chains.size(); }

    /** Audio thread: chain i's value (0 ... 1) at the sample position of the current block. */
    virtual float getExtraModulationValue (int chainIndex, int samplePosition) const noexcept
    {
        auto* c = chains[chainIndex];
        return c != nullptr ? c->getValueAt (samplePosition) : 0.0f;
    }

    /** The chain registered at the position (the modulation slot), or null. Message thread. */
    ModulatorChain* getRegisteredChain (int index) const noexcept;

private:
    juce::Array<BufferedChain*> chains;
    int firstChainIndex = 0;
};

} // namespace vezu
