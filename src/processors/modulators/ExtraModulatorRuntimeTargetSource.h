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

class ModulatorChain::ExtraModulatorRuntimeTargetSource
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

    /** Sets the chains up from the record, one chain per slot. Runs under the network's write lock. */
    virtual void onModulationPropertiesChanged (const radedodade::modulation::ParameterProperties& record,
                                                const InitDataFunction& getInitData) = 0;

    /** Audio thread. */
    virtual int getNumExtraModulationChains() const noexcept = 0;

    /** Audio thread: chain i's value (0 ... 1) at the sample position of the current block. */
    virtual float getExtraModulationValue (int chainIndex, int samplePosition) const noexcept = 0;
};

} // namespace vezu
