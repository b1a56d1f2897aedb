// The embedded chain through the real plug-in processor, every effect with its network, at 48 kHz.
// Every figure counts all the threads that work for the audio (the convolution workers too): the
// time is the wall clock, and "process_cpu_factor" is audio seconds per CPU second of the whole
// process (getrusage). Pin the run to idle cores (taskset) and take the median of repeats.
#include "engine/settings/GlobalSettingManager.h"
#include "BassSignal.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"
#include "frontend/FrontendStartup.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/JavascriptMasterEffect.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>

namespace
{

constexpr double wholeChainSampleRate = 48000.0;

// User and system time of every thread of the process.
double processCpuSeconds()
{
    rusage u{};
    getrusage (RUSAGE_SELF, &u);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (u.ru_utime) + seconds (u.ru_stime);
}

juce::AudioBuffer<float> makeSignal()
{
    return vezu::bench::makeBassSignal (wholeChainSampleRate);
}

// Argument: host block size.
void BM_WholeChain (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (0));

    // Settings and factory presets go to a folder of their own, not the user's.
    const auto settings = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("orvallis-bench", "", false);
    settings.createDirectory();
    vezu::GlobalSettingManager::setSettingsDirectoryForTesting (settings);

    {
        auto p = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());
        p->setRateAndBufferSizeDetails (wholeChainSampleRate, block);
        p->prepareToPlay (wholeChainSampleRate, block);

        const auto signal = makeSignal();
        juce::AudioBuffer<float> work (2, block);
        juce::MidiBuffer midi;
        int pos = 0;
        const double cpuStart = processCpuSeconds();

        for (auto _ : state)
        {
            if (pos + block > signal.getNumSamples())
                pos = 0;
            for (int ch = 0; ch < 2; ++ch)
                work.copyFrom (ch, 0, signal, ch, pos, block);
            p->processBlock (work, midi);
            benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
            pos += block;
        }

        const double cpuSeconds = processCpuSeconds() - cpuStart;
        const double audioSeconds = static_cast<double> (state.iterations()) * block / wholeChainSampleRate;
        state.counters["process_cpu_factor"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;

        p->releaseResources();
    }

    vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
    settings.deleteRecursively();

    state.counters["realtime_factor"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * block / wholeChainSampleRate, benchmark::Counter::kIsRate);
}

// The rate counter divides by the wall clock, not by the calling thread's CPU time.
BENCHMARK (BM_WholeChain)->Arg (64)->Arg (512)->UseRealTime()->Unit (benchmark::kMicrosecond);

struct ScopedBenchSettings
{
    ScopedBenchSettings()
    {
        folder.createDirectory();
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting (folder);
    }

    ~ScopedBenchSettings()
    {
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvallis-bench", "", false);
};

std::vector<vezu::MasterEffectProcessor*> getEffects (vezu::FrontendProcessor& p)
{
    std::vector<vezu::MasterEffectProcessor*> effects;
    auto* fx = p.getRootChain().getEffectChain();

    for (int i = 0; i < fx->getHandler()->getNumProcessors(); ++i)
        if (auto* m = dynamic_cast<vezu::MasterEffectProcessor*> (fx->getHandler()->getProcessor (i)))
            effects.push_back (m);

    return effects;
}

// The chain with its networks against the same chain with its five script effects bypassed, at
// 48 kHz in 64-sample stereo blocks. The two processors take turns block by block, so both see the
// same machine load; each effect's share comes from a third pass that times the effects one by one.
void BM_EmbeddedChainNetworks (benchmark::State& state)
{
    constexpr int block = 64;
    ScopedBenchSettings settings;

    {
        auto withNetworks = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());
        auto without = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());

        for (auto* p : { withNetworks.get(), without.get() })
        {
            p->setRateAndBufferSizeDetails (wholeChainSampleRate, block);
            p->prepareToPlay (wholeChainSampleRate, block);
        }

        for (auto* e : getEffects (*without))
            if (dynamic_cast<vezu::JavascriptMasterEffect*> (e) != nullptr)
                e->setBypassed (true);

        const auto effects = getEffects (*withNetworks);
        std::vector<double> effectSeconds (effects.size(), 0.0);

        const auto signal = makeSignal();
        juce::AudioBuffer<float> work (2, block), chainBlock (4, block);
        juce::MidiBuffer midi;
        int pos = 0;
        double secondsWith = 0.0, secondsWithout = 0.0;
        using clock = std::chrono::steady_clock;

        for (auto _ : state)
        {
            if (pos + block > signal.getNumSamples())
                pos = 0;

            for (auto* p : { withNetworks.get(), without.get() })
            {
                for (int ch = 0; ch < 2; ++ch)
                    work.copyFrom (ch, 0, signal, ch, pos, block);

                const auto start = clock::now();
                p->processBlock (work, midi);
                const auto seconds = std::chrono::duration<double> (clock::now() - start).count();
                (p == withNetworks.get() ? secondsWith : secondsWithout) += seconds;
                benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
            }

            // The effects of the chain one by one, on a buffer of their four channels.
            for (int ch = 0; ch < 4; ++ch)
                chainBlock.copyFrom (ch, 0, signal, ch % 2, pos, block);

            for (size_t i = 0; i < effects.size(); ++i)
            {
                const auto start = clock::now();
                effects[i]->renderMasterBlock (chainBlock);
                effectSeconds[i] += std::chrono::duration<double> (clock::now() - start).count();
            }

            benchmark::DoNotOptimize (chainBlock.getReadPointer (0)[0]);
            pos += block;
        }

        const double audioSeconds = static_cast<double> (state.iterations()) * block / wholeChainSampleRate;
        state.counters["realtime_factor"] = secondsWith > 0.0 ? audioSeconds / secondsWith : 0.0;
        state.counters["realtime_factor_bypassed"] = secondsWithout > 0.0 ? audioSeconds / secondsWithout : 0.0;
        state.counters["ratio_to_bypassed"] = secondsWithout > 0.0 ? secondsWith / secondsWithout : 0.0;

        double total = 0.0;
        for (auto t : effectSeconds)
            total += t;

        for (size_t i = 0; i < effects.size(); ++i)
            state.counters["share_" + effects[i]->getId().trim().replace (" ", "_").toStdString()] =
                total > 0.0 ? 100.0 * effectSeconds[i] / total : 0.0;

        for (auto* p : { withNetworks.get(), without.get() })
            p->releaseResources();
    }
}

BENCHMARK (BM_EmbeddedChainNetworks)->Unit (benchmark::kMicrosecond);

} // namespace
