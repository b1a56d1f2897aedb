// An LFO in a modulator chain, sine and steps, against a plain loop that reads the same
// 512-entry table with linear interpolation. Each iteration computes one block of 512 samples
// in both. The counter "ratio" is the chain's time over the loop's (below 1 is faster).

#include "modules/modulators/LfoModulator.h"
#include "processors/TestModules.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

// Builds a chain with a single LFO, starts it with one note-on and then times two ways of filling
// a block, back to back in the same iteration. Both benchmarks go through runLfoRatio and differ
// only in the waveform they set on the LFO. The hand-written loop reads the sine table in either
// case, so the steps figure is measured against the sine baseline too. Setup stays outside the
// timed region.
constexpr int lfoModulatorBlockSize = 512;
constexpr double lfoModulatorSampleRate = 44100.0;

void runLfoRatio (benchmark::State& state, int waveform)
{
    test::BareModuleHost mc;
    test::TestModule owner{ mc.host(), "SimpleGain", "Owner" };
    ModulatorChain::BufferedChain chain (ModulatorChain::BufferedChain::Setup{
        &owner, "Chain", ModulatorChain::BufferedChain::Ordinary, Modulation::GainMode });
    chain.prepareToPlay (lfoModulatorSampleRate, lfoModulatorBlockSize);

    auto* lfo = new LfoModulator (mc.host(), "lfo", Modulation::GainMode);
    chain.getChain()->getHandler()->add (lfo, nullptr);
    lfo->setAttribute (LfoModulator::WaveFormType, (float) waveform, juce::dontSendNotification);
    lfo->setAttribute (LfoModulator::Frequency, 5.0f, juce::dontSendNotification);
    lfo->handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));

    const float* table = LfoModulator::getSharedTables().sine.data();
    // Table entries to advance per sample: 5 Hz over 44100 samples of a 512-entry cycle is about
    // 0.058, so one block covers about 30 entries. The 5.0 must match the Frequency attribute set
    // above.
    const double delta = 5.0 / lfoModulatorSampleRate * LfoModulator::tableSize;
    double position = 0.0;
    std::vector<float> out ((size_t) lfoModulatorBlockSize);
    Clock::duration chainTime{}, loopTime{};

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        chain.calculateMonophonicValues (0, lfoModulatorBlockSize);
        chain.calculateVoiceValues (0, 0, lfoModulatorBlockSize);
        benchmark::DoNotOptimize (chain.getValueAt (lfoModulatorBlockSize - 1));
        const auto t1 = Clock::now();

        for (int i = 0; i < lfoModulatorBlockSize; ++i)
        {
            const auto index = (int) position;
            const float frac = (float) (position - index);
            // The position keeps growing and is never reduced; the mask with 511 does the
            // wrapping, which needs a table of exactly 512 entries. At position 511.25 this blends
            // 0.75 of entry 511 with 0.25 of entry 0, then inverts the result.
            out[(size_t) i] = 1.0f - ((1.0f - frac) * table[index & 511] + frac * table[(index + 1) & 511]);
            position += delta;
        }

        benchmark::DoNotOptimize (out[lfoModulatorBlockSize - 1]);
        const auto t2 = Clock::now();

        chainTime += t1 - t0;
        loopTime += t2 - t1;
    }

    const auto chainSeconds = std::chrono::duration<double> (chainTime).count();
    const auto loopSeconds = std::chrono::duration<double> (loopTime).count();
    // At least 1, so the per-iteration averages never divide by zero.
    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["chain_us"] = 1.0e6 * chainSeconds / n;
    state.counters["loop_us"] = 1.0e6 * loopSeconds / n;
    state.counters["ratio"] = loopSeconds > 0.0 ? chainSeconds / loopSeconds : 0.0;
}

void BM_LfoSineRatio (benchmark::State& state)
{
    runLfoRatio (state, LfoModulator::Sine);
}

void BM_LfoStepsRatio (benchmark::State& state)
{
    runLfoRatio (state, LfoModulator::Steps);
}

BENCHMARK (BM_LfoSineRatio)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LfoStepsRatio)->Unit (benchmark::kMicrosecond);

} // namespace
