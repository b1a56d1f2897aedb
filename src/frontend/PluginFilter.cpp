// The entry point the VST3 wrapper calls for every new instance.

#include "frontend/FrontendStartup.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return vezu::createPluginInstance (
        [] { return vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable()); });
}
