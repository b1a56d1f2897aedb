// The entry point the VST3 wrapper calls for every new instance.

#include "frontend/FrontendStartup.h"
#include "processors/synth/ModulatorSynthChain.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return vezu::createPluginInstance (
        [] { return vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable()); });
}

// The output blocks the plug-in silenced because they held NaN or infinity, over every instance
// in the process: a host that loaded the bundle (orvallis-render) asks after rendering. Beside
// the module's entry points, which are all a host uses: without it the renderer would write a
// render with silenced broken blocks and report success.
extern "C" __attribute__ ((visibility ("default"))) unsigned long long orvallisSilencedNonFiniteBlocks()
{
    return (unsigned long long) vezu::ModulatorSynthChain::getNumSilencedNonFiniteBlocks();
}
