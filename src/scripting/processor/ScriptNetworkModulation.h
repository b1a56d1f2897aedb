// What every script module that hosts a network adds around it: the host of the extra modulation
// chains the network reads (blocks cut into chunks while modulated root parameters ask for it,
// with the module's events), the knob query for a network parameter such a chain drives, and the
// runtime connection through which the network's nodes find the chains.
#pragma once

#include "control/RuntimeTargets.h"
#include "control/SignalSource.h"
#include "processors/modulators/ExtraModulatorRuntimeTargetSource.h"
#include "processors/modulators/ModulationQueries.h"
#include "radedodade/core/NetworkBlock.h"

namespace vezu
{

class Processor;

class ScriptNetworkModulation : public ModulatorChain::ExtraModulatorRuntimeTargetSource
{
public:
    /** Audio thread, with the network's read lock taken (or its writer's thread, or the lock
        disabled), which the chunks do not take again: the block through the network's root, each
        chunk with the chains' values at its first sample. */
    bool processWithModulation (radedodade::DspNetwork& network, float* const* channels, int numChannels,
                                int startSample, int numSamples, VezuEvent* events = nullptr,
                                int numEvents = 0) noexcept;

    /** Message thread: the knob query of the network parameter at the index (the chain the
        network maps to it), or null without a network or such a chain. */
    ModulationDisplayValue::QueryFunction::Ptr getChainOutputQuery (radedodade::DspNetwork* network,
                                                                    int parameterIndex) const;

    /** The module's runtime offer, in order: the main controller's sources, the pitch chain's
        when given, then this host itself. Nothing while the main controller shuts down. */
    void offerRuntimeTargets (Processor& module, Processor* pitchChain, const RuntimeTargetCallback& callback,
                              bool connect);
};

} // namespace vezu
