/*
 * Scans a VST3 bundle for plug-in types, instantiates the first one and hands its description and
 * instance to the caller.
 */
#include "hosting/PluginLoader.h"

namespace vezu::hosting
{

juce::Result loadVst3 (const juce::File& bundle, double sampleRate, int blockSize, LoadedPlugin& result)
{
    if (!bundle.exists())
        return juce::Result::fail ("plug-in bundle not found: " + bundle.getFullPathName());

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return juce::Result::fail ("no VST3 plug-in found in " + bundle.getFullPathName());

    juce::String error;
    // Only the first type counts; a bundle with several yields whichever the scan lists first.
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        return juce::Result::fail ("could not create the plug-in: " +
                                   (error.isEmpty() ? juce::String ("unknown error") : error));

    // Filled in only after success, so result is untouched when an error is returned.
    result.description = *types[0];
    result.instance = std::move (instance);
    return juce::Result::ok();
}

} // namespace vezu::hosting
