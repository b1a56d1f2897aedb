// The providers hand out copies of the dictionary bytes that the build compiles in.

#include "pools/compression/DictionaryProviders.h"

// Generated from product/dictionaries/*.dict by the build.
namespace vezu::dictionarydata
{
// The extern keyword matters: a const at namespace scope is otherwise local to its file and would
// not link to the generated definitions. The arrays have no bound here, so sizeof cannot replace
// the separate size constants.
extern const unsigned char preset[];
extern const size_t presetSize;
extern const unsigned char javascript[];
extern const size_t javascriptSize;
extern const unsigned char userPreset[];
extern const size_t userPresetSize;
extern const unsigned char sampleMap[];
extern const size_t sampleMapSize;
} // namespace vezu::dictionarydata

namespace vezu
{
namespace
{

juce::MemoryBlock copyOf (const BuiltInDictionary& dictionary)
{
    return { dictionary.data, dictionary.size };
}

} // namespace

// Gives a view of static bytes, so the pointer stays valid for the whole run and nobody frees it.
// The id is a literal beside generated data: a dictionary trained anew under another id needs this
// value changed too.
BuiltInDictionary PresetDictionaryProvider::getDictionary() noexcept
{
    return { dictionarydata::preset, dictionarydata::presetSize, 0x47E14FB2 };
}

BuiltInDictionary JavascriptDictionaryProvider::getDictionary() noexcept
{
    return { dictionarydata::javascript, dictionarydata::javascriptSize, 0x32148BE8 };
}

BuiltInDictionary UserPresetDictionaryProvider::getDictionary() noexcept
{
    return { dictionarydata::userPreset, dictionarydata::userPresetSize, 0x7F503702 };
}

BuiltInDictionary SampleMapDictionaryProvider::getDictionary() noexcept
{
    return { dictionarydata::sampleMap, dictionarydata::sampleMapSize, 0x1B16FB91 };
}

juce::MemoryBlock PresetDictionaryProvider::createDictionaryData() const
{
    return copyOf (getDictionary());
}
juce::MemoryBlock JavascriptDictionaryProvider::createDictionaryData() const
{
    return copyOf (getDictionary());
}
juce::MemoryBlock UserPresetDictionaryProvider::createDictionaryData() const
{
    return copyOf (getDictionary());
}
// The ZCompressor constructor calls this once for each compressor, so every compressor over this
// provider copies 112642 bytes when it is made.
juce::MemoryBlock SampleMapDictionaryProvider::createDictionaryData() const
{
    return copyOf (getDictionary());
}

} // namespace vezu
