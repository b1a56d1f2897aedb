// The cost of the engine's oversampling: the product's chain through the plug-in processor at
// 48 kHz, rendered at the host rate (factor 1) and at twice it (a minimum processing rate of
// 96 kHz, factor 2). The ratio of the two times is the price of the factor.
#include "engine/settings/GlobalSettingManager.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"
#include "frontend/FrontendStartup.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

constexpr double hostRate = 48000.0;
constexpr int oversamplingBlockSize = 256;

// Argument: the minimum processing rate (0: no oversampling).
void BM_ChainBlockAtFactor (benchmark::State& state)
{
    const auto settings = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("orvallis-bench", "", false);
    settings.createDirectory();
    vezu::GlobalSettingManager::setSettingsDirectoryForTesting (settings);

    {
        auto p = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());
        p->getScriptedEngineSettings().setMinimumSampleRate ((double) state.range (0), hostRate);
        p->setRateAndBufferSizeDetails (hostRate, oversamplingBlockSize);
        p->prepareToPlay (hostRate, oversamplingBlockSize);

        juce::AudioBuffer<float> work (2, oversamplingBlockSize);
        juce::MidiBuffer midi;
        int n = 0;

        for (auto _ : state)
        {
            for (int i = 0; i < oversamplingBlockSize; ++i, ++n)
            {
                const auto v = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * n / hostRate);
                work.setSample (0, i, v);
                work.setSample (1, i, v);
            }

            p->processBlock (work, midi);
            benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
        }

        state.counters["factor"] = p->getOversamplingFactor();
        p->releaseResources();
    }

    vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
    settings.deleteRecursively();
}

BENCHMARK (BM_ChainBlockAtFactor)->Arg (0)->Arg (96000)->Unit (benchmark::kMicrosecond);

} // namespace
