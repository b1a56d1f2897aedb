// A 512-sample stereo block through a hardcoded master effect running a compiled gain, against
// the same compiled node called directly; "x_direct" is the module's time over the direct call's.

#include <benchmark/benchmark.h>

#include "modules/hardcoded/HardcodedEffects.h"
#include "support/ModuleHostFixtures.h"

#include <chrono>

namespace
{

constexpr int hardcodedMasterFXBlockSize = 512;

struct BenchGain
{
    static juce::Identifier getNodeTypeId() { return "gain"; }
    void process (radedodade::ProcessDataDyn& d)
    {
        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply (d.channels[c], (float) gain, d.numSamples);
    }
    void setGain (double g) { gain = g; }
    void createParameters (radedodade::ParameterDataList& list)
    {
        list.add (radedodade::createParameterData<&BenchGain::setGain> (*this, 0, "Gain", {}, 0.5));
    }
    double gain = 0.5;
};

void fillGain (radedodade::OpaqueNode* o)
{
    o->create<BenchGain>();
    o->numChannels = 2;
    o->numParameters = 1;
}

struct BenchLibrary : public radedodade::dll::StaticLibraryHostFactory
{
    BenchLibrary()
    {
        Entry e;
        e.id = "gain";
        e.monophonic = fillGain;
        addEntry (e);
    }
};

template <typename F> double hardcodedMasterFXSecondsPerBlock (F&& f, int blocks)
{
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < blocks; ++i)
        f();

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / blocks;
}

void BM_HardcodedMasterFXGain (benchmark::State& state)
{
    radedodade::dll::setProjectLibraryCreator ([] { return std::make_unique<BenchLibrary>(); });

    {
        vezu::test::BareModuleHost mc;
        vezu::HardcodedMasterFX fx (mc.controller(), "fx");
        fx.prepareToPlay (48000.0, hardcodedMasterFXBlockSize);
        fx.setEffect ("gain", false);

        radedodade::OpaqueNode direct;
        fillGain (&direct);

        juce::AudioSampleBuffer block (2, hardcodedMasterFXBlockSize);
        block.clear();

        const auto throughModule = [&]
        {
            fx.renderBufferRange (block, 0, hardcodedMasterFXBlockSize);
            fx.renderMasterBlock (block);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        };

        const auto directCall = [&]
        {
            float* channels[2] = { block.getWritePointer (0), block.getWritePointer (1) };
            radedodade::ProcessDataDyn d{ channels, nullptr, hardcodedMasterFXBlockSize, 0, 2 };
            direct.process (d);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        };

        for (auto _ : state)
            throughModule();

        const int blocks = 20000;
        const auto module = hardcodedMasterFXSecondsPerBlock (throughModule, blocks);
        const auto plain = hardcodedMasterFXSecondsPerBlock (directCall, blocks);
        state.counters["x_direct"] = plain > 0.0 ? module / plain : 0.0;
        state.SetItemsProcessed (state.iterations() * hardcodedMasterFXBlockSize);
    }

    radedodade::dll::setProjectLibraryCreator ({});
}
BENCHMARK (BM_HardcodedMasterFXGain);

} // namespace
