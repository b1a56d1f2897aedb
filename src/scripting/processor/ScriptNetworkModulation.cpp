/*
 * Ties a module's DSP network to its extra modulation chains: it runs audio blocks with this
 * object as the source of chain values, maps network parameters to chains for knob queries, and
 * offers the runtime targets through which nodes find the chains.
 */
#include "scripting/processor/ScriptNetworkModulation.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"

#include <array>

namespace vezu
{

bool ScriptNetworkModulation::processWithModulation (radedodade::DspNetwork& network, float* const* channels,
                                                     int numChannels, int startSample, int numSamples,
                                                     VezuEvent* events, int numEvents) noexcept
{
    radedodade::NetworkBlock block (network, events, numEvents, channels, numChannels, startSample, numSamples);
    block.lockHeld = true;
    return block.process (this);
}

ModulationDisplayValue::QueryFunction::Ptr
ScriptNetworkModulation::getChainOutputQuery (radedodade::DspNetwork* network, int parameterIndex) const
{
    if (network == nullptr)
        return nullptr;

    const auto& table = network->getModulationProperties();
    // The byte cast in the loop turns a slot of -1 into 255, the value that stands for no chain.
    std::array<juce::uint8, radedodade::modulation::ParameterProperties::numSlots> chainOfParameter{};

    // A parameter without a slot reads 255: no chain.
    for (size_t i = 0; i < chainOfParameter.size(); ++i)
        chainOfParameter[i] = (juce::uint8) table.slotOfParameter[i];

    return createQueryFunction (chainOfParameter.data(), table.numRegistered, parameterIndex);
}

void ScriptNetworkModulation::offerRuntimeTargets (Processor& module, Processor* pitchChain,
                                                   const RuntimeTargetCallback& callback, bool connect)
{
    // The comparison covers ShutdownRequested and the states ordered after it, for connecting and
    // disconnecting alike. A module without a host passes the test and goes on.
    if (auto* mc = module.getModuleHost(); mc != nullptr && mc->getKillState() >= KillStateTypes::ShutdownRequested)
        return;

    // The qualified name runs Processor's own version, whatever the module's class overrides.
    module.Processor::connectRuntimeTargets (callback, connect);

    if (pitchChain != nullptr)
        pitchChain->connectRuntimeTargets (callback, connect);

    connectToTarget (callback, connect);
}

} // namespace vezu
