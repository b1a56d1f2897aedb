// The embedded chain through the real plug-in processor, every effect the project builds today,
// at 48 kHz: the real-time factor is seconds of audio rendered per second of processor time.
#include "engine/settings/GlobalSettingManager.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"
#include "frontend/FrontendStartup.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

constexpr double sampleRate = 48000.0;

// A second of plucked bass notes over a quiet sweep, so every stage has something to do.
juce::AudioBuffer<float> makeSignal()
{
    const int n = static_cast<int> (sampleRate);
    juce::AudioBuffer<float> b (2, n);
    const double notes[] = { 41.2, 55.0, 73.42, 98.0 };
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const double tn = std::fmod (t, 0.25);
        const double f0 = notes[static_cast<int> (t / 0.25) % 4];
        double s = 0.05 * std::sin (juce::MathConstants<double>::twoPi * (40.0 + 2000.0 * t) * t);
        for (int h = 1; h <= 6; ++h)
            s += 0.5 * std::sin (juce::MathConstants<double>::twoPi * f0 * h * tn) * std::exp (-tn * (3.0 + 2.0 * h)) /
                 h;
        b.setSample (0, i, static_cast<float> (s));
        b.setSample (1, i, static_cast<float> (s));
    }
    return b;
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
        p->setRateAndBufferSizeDetails (sampleRate, block);
        p->prepareToPlay (sampleRate, block);

        const auto signal = makeSignal();
        juce::AudioBuffer<float> work (2, block);
        juce::MidiBuffer midi;
        int pos = 0;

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

        p->releaseResources();
    }

    vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
    settings.deleteRecursively();

    state.counters["realtime_factor"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * block / sampleRate, benchmark::Counter::kIsRate);
}

BENCHMARK (BM_WholeChain)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

} // namespace
