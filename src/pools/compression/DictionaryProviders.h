// The four built-in dictionaries. A frame made with a dictionary names it by id and expands
// only with the same bytes, so these bytes are part of the format of the embedded project data.
//
//   provider                      bytes    id          serves
//   PresetDictionaryProvider      14225    0x47E14FB2  the embedded module tree
//   JavascriptDictionaryProvider  70059    0x32148BE8  the embedded external-files tree
//   UserPresetDictionaryProvider  112642   0x7F503702  the embedded factory user presets
//   SampleMapDictionaryProvider   112642   0x1B16FB91  value-tree items of pool files
//
// The bytes are trained from product/dictionaries and compiled in by the build.

#pragma once

#include "pools/compression/ZDictionary.h"

namespace vezu
{

struct BuiltInDictionary
{
    const unsigned char* data;
    size_t size;
    juce::uint32 id;
};

class PresetDictionaryProvider final : public zstd::DictionaryProviderBase<void>
{
public:
    static BuiltInDictionary getDictionary() noexcept;
    juce::MemoryBlock createDictionaryData() const override;
};

class JavascriptDictionaryProvider final : public zstd::DictionaryProviderBase<void>
{
public:
    static BuiltInDictionary getDictionary() noexcept;
    juce::MemoryBlock createDictionaryData() const override;
};

class UserPresetDictionaryProvider final : public zstd::DictionaryProviderBase<void>
{
public:
    static BuiltInDictionary getDictionary() noexcept;
    juce::MemoryBlock createDictionaryData() const override;
};

class SampleMapDictionaryProvider final : public zstd::DictionaryProviderBase<void>
{
public:
    static BuiltInDictionary getDictionary() noexcept;
    juce::MemoryBlock createDictionaryData() const override;
};

} // namespace vezu
