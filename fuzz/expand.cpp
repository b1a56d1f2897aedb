// libFuzzer target: expanding arbitrary bytes through every built-in dictionary must fail
// cleanly or yield a tree, never crash or allocate what a header claims.

#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"

template <typename Provider> static void expandWith (const juce::MemoryBlock& input)
{
    static zstd::ZCompressor<Provider> compressor;

    juce::ValueTree tree;
    if (compressor.expand (input, tree).wasOk() && !tree.isValid())
        __builtin_trap();

    juce::String text;
    compressor.expand (input, text);

    juce::MemoryBlock bytes;
    compressor.expand (input, bytes);
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock input (data, size);

    expandWith<zstd::NoDictionaryProvider<void>> (input);
    expandWith<vezu::PresetDictionaryProvider> (input);
    expandWith<vezu::JavascriptDictionaryProvider> (input);
    expandWith<vezu::UserPresetDictionaryProvider> (input);
    expandWith<vezu::SampleMapDictionaryProvider> (input);

    juce::ValueTree tree;
    zstd::readValueTreeFromMemoryBlock (input, tree);
    return 0;
}
