// Listing a pool file: every entry's metadata and chunk looked up by its reference, as
// orvallis-pack lists a pool and the plug-in loads one. Linear in the number of entries.

#include "pools/pools/PoolDataProvider.h"

#include <benchmark/benchmark.h>

namespace
{

struct ListedPool final : public vezu::PoolBase
{
    int getNumLoadedFiles() const override { return ids.size(); }
    vezu::PoolEntryReference getReference (int i) const override
    {
        return vezu::PoolEntryReference (const_cast<ListedPool*> (this), ids[i], type);
    }
    void clearData() override {}
    juce::var getAdditionalData (const vezu::PoolEntryReference&) const override { return {}; }
    juce::Identifier getTypeIdentifier() const override { return "AdditionalSourceCode/"; }
    void writeItemToOutput (juce::OutputStream& out, const vezu::PoolEntryReference&) override { out << "x"; }

    juce::StringArray ids;
};

juce::MemoryBlock makePoolFile (int numEntries)
{
    ListedPool packer;
    for (int i = 0; i < numEntries; ++i)
        packer.ids.add ("{PROJECT_FOLDER}Scripts/" + juce::String (i) + ".js");

    juce::MemoryBlock bytes;
    packer.getDataProvider()->writePool (std::make_unique<juce::MemoryOutputStream> (bytes, false));
    return bytes;
}

void BM_ListEveryEntry (benchmark::State& state)
{
    const auto bytes = makePoolFile ((int) state.range (0));
    ListedPool pool;
    auto* provider = pool.getDataProvider();
    provider->restorePool (std::make_unique<juce::MemoryInputStream> (bytes, false));

    for (auto _ : state)
    {
        int found = 0;
        for (const auto& reference : provider->getListOfAllEmbeddedReferences())
        {
            found += provider->getAdditionalData (reference).isObject() ? 1 : 0;
            found += provider->createInputStream (reference.getReferenceString()) != nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize (found);
    }

    state.SetComplexityN (state.range (0));
}

} // namespace

BENCHMARK (BM_ListEveryEntry)->Arg (1000)->Arg (5000)->Arg (20000)->Unit (benchmark::kMillisecond)->Complexity();
