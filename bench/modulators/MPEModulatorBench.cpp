// Sixteen MPE voices, each on its own channel, against a plain one-pole loop over the same
// voices. Each iteration sends every channel a slide controller and computes a block of 512
// samples per voice in both. The counter "ratio" is the modulator's time over the loop's (below
// 1 is faster).

#include "processors/modulators/types/MPEModulator.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

// Starts sixteen voices on sixteen channels, then in each iteration moves every voice to a new
// target and renders it, first with the modulator and then with a hand-written one-pole filter.
// The filter takes its coefficient from the modulator's own state, so both sides smooth at the
// same rate. Both write into one shared scratch buffer, which each voice overwrites.
constexpr int mpeModulatorBlockSize = 512;
constexpr int mpeModulatorNumVoices = 16;

void BM_MPEModulatorRatio (benchmark::State& state)
{
    test::BareModuleHost mc;
    MPEModulator mpe (mc.host(), "mpe", mpeModulatorNumVoices, Modulation::GainMode);
    mpe.setAttribute (MPEModulator::GestureCC, MPEModulator::Slide, juce::dontSendNotification);
    mpe.setAttribute (MPEModulator::SmoothingTime, 50.0f, juce::dontSendNotification);
    mpe.prepareToPlay (44100.0, mpeModulatorBlockSize);

    for (int v = 0; v < mpeModulatorNumVoices; ++v)
    {
        // Voice v plays on MIDI channel v + 1, so voices 0 to 15 fill channels 1 to 16. The
        // controller events in the timed loop use the same mapping.
        mpe.handleVezuEvent (VezuEvent (juce::MidiMessage::noteOn (v + 1, 60, (juce::uint8) 100)));
        mpe.startVoice (v);
    }

    std::vector<float> out ((size_t) mpeModulatorBlockSize);
    std::array<float, mpeModulatorNumVoices> y{}, target{};
    // Read after prepareToPlay and the smoothing time are set. Voice 0 stands for all voices,
    // which share one smoothing time.
    const auto b = mpe.getStateForVoice (0)->getFeedback();
    Clock::duration modulatorTime{}, loopTime{};
    int counter = 0;

    for (auto _ : state)
    {
        // Since 7 and 128 share no factor, the sequence 0, 7, 14 ... 126, 5 visits all 128
        // controller values before repeating, so the target differs from the previous iteration
        // every time.
        const int value = (counter++ * 7) % 128;

        const auto t0 = Clock::now();

        for (int v = 0; v < mpeModulatorNumVoices; ++v)
        {
            // Controller 74 is the MPE slide dimension, matching the GestureCC attribute. Handling
            // the event is part of the modulator's measured time.
            mpe.handleVezuEvent (
                VezuEvent (VezuEvent::Type::Controller, 74, (juce::uint8) value, (juce::uint8) (v + 1)));
            mpe.setCurrentVoice (v);
            mpe.referToScratch (out.data(), mpeModulatorBlockSize);
            mpe.calculateBlock (0, mpeModulatorBlockSize);
            benchmark::DoNotOptimize (out[mpeModulatorBlockSize - 1]);
        }

        const auto t1 = Clock::now();

        for (int v = 0; v < mpeModulatorNumVoices; ++v)
        {
            target[(size_t) v] = (float) value / 127.0f;
            // Constant for the block, so it is computed once. With b = 0.5, a target of 1 and a
            // start of 0, the samples run 0.5, 0.75, 0.875 and approach the target.
            const auto term = target[(size_t) v] * (1.0f - b);
            auto s = y[(size_t) v];

            for (int i = 0; i < mpeModulatorBlockSize; ++i)
            {
                s = s * b + term;
                out[(size_t) i] = s;
            }

            // Carries the filter state into the next iteration; without it each block would start
            // again from the old value.
            y[(size_t) v] = s;
            benchmark::DoNotOptimize (out[mpeModulatorBlockSize - 1]);
        }

        const auto t2 = Clock::now();
        modulatorTime += t1 - t0;
        loopTime += t2 - t1;
    }

    const auto modulatorSeconds = std::chrono::duration<double> (modulatorTime).count();
    const auto loopSeconds = std::chrono::duration<double> (loopTime).count();
    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["modulator_us"] = 1.0e6 * modulatorSeconds / n;
    state.counters["loop_us"] = 1.0e6 * loopSeconds / n;
    state.counters["ratio"] = loopSeconds > 0.0 ? modulatorSeconds / loopSeconds : 0.0;
}

BENCHMARK (BM_MPEModulatorRatio)->Unit (benchmark::kMicrosecond);

} // namespace
