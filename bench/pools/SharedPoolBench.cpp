// A second request for an embedded resource costs a scan of the pool and a reference count,
// not a decode: measured against the first request, which decodes the chunk.

#include "pools/pools/PoolCollection.h"
#include "pools/pools/PoolDataProvider.h"

#include <benchmark/benchmark.h>

namespace
{

struct BenchHandler final : public vezu::FileHandlerBase
{
    BenchHandler() : FileHandlerBase (false) {}
    juce::File getRootFolder() const override { return {}; }
};

// Writes a number of stereo responses into a pool file held in memory.
struct BenchPackPool final : public vezu::PoolBase
{
    BenchPackPool() { type = vezu::FileHandlerBase::AudioFiles; }
    int getNumLoadedFiles() const override { return ids.size(); }
    vezu::PoolEntryReference getReference (int i) const override
    {
        return vezu::PoolEntryReference (const_cast<BenchPackPool*> (this), ids[i], type);
    }
    void clearData() override {}
    juce::var getAdditionalData (const vezu::PoolEntryReference&) const override { return {}; }
    juce::Identifier getTypeIdentifier() const override { return "AudioFiles/"; }
    void writeItemToOutput (juce::OutputStream& out, const vezu::PoolEntryReference&) override
    {
        getDataProvider()->getCompressor().write (out, ir, {});
    }

    juce::StringArray ids;
    juce::AudioBuffer<float> ir{ 2, 8192 };
};

juce::MemoryBlock sharedPoolMakePoolFile (int numEntries)
{
    BenchPackPool packer;
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < packer.ir.getNumSamples(); ++i)
            packer.ir.setSample (c, i, float (random.nextInt ({ -3000000, 3000000 })) / 8388608.0f);

    for (int i = 0; i < numEntries; ++i)
        packer.ids.add ("{PROJECT_FOLDER}IR/" + juce::String (i) + ".wav");

    juce::MemoryBlock bytes;
    packer.getDataProvider()->writePool (std::make_unique<juce::MemoryOutputStream> (bytes, false));
    return bytes;
}

void BM_EmbeddedFirstRequest (benchmark::State& state)
{
    const auto bytes = sharedPoolMakePoolFile (1);
    const vezu::PoolEntryReference r (nullptr, "{PROJECT_FOLDER}IR/0.wav", vezu::FileHandlerBase::AudioFiles);

    for (auto _ : state)
    {
        state.PauseTiming();
        BenchHandler handler;
        auto* pool = handler.getPoolCollection()->getAudioSampleBufferPool();
        pool->getDataProvider()->restorePool (std::make_unique<juce::MemoryInputStream> (bytes, true));
        state.ResumeTiming();

        benchmark::DoNotOptimize (pool->loadEntryFromReference (r, vezu::LoadWeak).get());
    }
}
BENCHMARK (BM_EmbeddedFirstRequest);

void BM_EmbeddedRepeatedRequest (benchmark::State& state)
{
    const auto numEntries = int (state.range (0));
    BenchHandler handler;
    auto* pool = handler.getPoolCollection()->getAudioSampleBufferPool();
    pool->getDataProvider()->restorePool (
        std::make_unique<juce::MemoryInputStream> (sharedPoolMakePoolFile (numEntries), true));
    pool->loadAllFromDataProvider();

    const vezu::PoolEntryReference last (nullptr, "{PROJECT_FOLDER}IR/" + juce::String (numEntries - 1) + ".wav",
                                         vezu::FileHandlerBase::AudioFiles);

    for (auto _ : state)
        benchmark::DoNotOptimize (pool->loadEntryFromReference (last, vezu::LoadWeak).get());
}
BENCHMARK (BM_EmbeddedRepeatedRequest)->Arg (1)->Arg (16)->Arg (64);

} // namespace
