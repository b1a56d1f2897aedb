// Cost per sample of the dynamics stages at 48 kHz in 64-sample stereo blocks, against the
// compressor and limiter of JUCE's DSP module on the same input.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/dynamics/DynamicsCore.h"

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

/** A hot, moving test signal long enough that the stages never settle on one level. */
struct Signal
{
    // The stages process in place, so they get the work channels, and left and right keep the
    // original signal for the next round.
    std::vector<float> left, right, workLeft, workRight;
    size_t position = 0;

    // One second of signal. The level swings between 0.1 and 3.1, about -20 to +10 dB, three times
    // a second, and the two channels carry different pitches.
    Signal() : left (48000), right (48000), workLeft (blockSize), workRight (blockSize)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            const double t = static_cast<double> (i) / sampleRate;
            const double level = 0.1 + 3.0 * (0.5 + 0.5 * std::sin (2.0 * M_PI * 3.0 * t));
            left[i] = static_cast<float> (level * std::sin (2.0 * M_PI * 220.0 * t));
            right[i] = static_cast<float> (level * std::sin (2.0 * M_PI * 331.0 * t));
        }
    }

    /** Copies the next block into the work channels. */
    void nextBlock()
    {
        std::copy_n (left.begin() + static_cast<long> (position), blockSize, workLeft.begin());
        std::copy_n (right.begin() + static_cast<long> (position), blockSize, workRight.begin());
        // Wraps at 48000 - 64 = 47936, which is 749 whole blocks. The last start is 47872, so a
        // copy never reads past the end.
        position = (position + blockSize) % (left.size() - blockSize);
    }
};

// Reports time per stereo frame: the counter forms frames per second and kInvert flips it, so 640
// ns for a block of 64 reads as 10 ns.
void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["per_sample"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Takes a stage that the caller has already configured, and calls it by its concrete type. The
// signal is built before the loop, but the copy in nextBlock() is part of the measured time.
template <typename Stage> void runStage (benchmark::State& state, Stage& stage)
{
    Signal signal;
    for (auto _ : state)
    {
        signal.nextBlock();
        stage.process (signal.workLeft.data(), signal.workRight.data(), blockSize);
        benchmark::DoNotOptimize (signal.workLeft.data());
        benchmark::DoNotOptimize (signal.workRight.data());
    }
    reportPerSample (state);
}

void BM_DynamicsGate (benchmark::State& state)
{
    vezu::DynamicsGate gate;
    gate.setSampleRate (sampleRate);
    // -20 dB is 0.1, the bottom of the signal's level swing.
    gate.setThreshold (-20.0);
    gate.setAttack (1.0);
    gate.setRelease (40.0);
    runStage (state, gate);
}
BENCHMARK (BM_DynamicsGate);

void BM_DynamicsCompressor (benchmark::State& state)
{
    vezu::DynamicsCompressor compressor;
    compressor.setSampleRate (sampleRate);
    // Threshold, ratio, attack and release match BM_BaselineJuceCompressor. Change them in both
    // places, or the two results stop being comparable.
    compressor.setThreshold (-20.0);
    compressor.setRatio (4.0);
    compressor.setAttack (10.0);
    compressor.setRelease (40.0);
    runStage (state, compressor);
}
BENCHMARK (BM_DynamicsCompressor);

void BM_DynamicsLimiter (benchmark::State& state)
{
    vezu::DynamicsLimiter limiter;
    limiter.setSampleRate (sampleRate);
    // -1.5 dB is about 0.84. The signal peaks near 3.1, so at its loudest it is some 11 dB over
    // the threshold.
    limiter.setThreshold (-1.5);
    limiter.setAttack (1.0);
    limiter.setRelease (10.0);
    runStage (state, limiter);
}
BENCHMARK (BM_DynamicsLimiter);

/** Everything on: gate, compressor with make-up, limiter with make-up. */
void BM_DynamicsCoreAllStages (benchmark::State& state)
{
    vezu::DynamicsCore core;
    core.prepare (sampleRate);
    core.setGateEnabled (true);
    // -60 dB is 0.001, far below the signal's lowest level of 0.1, so the later stages get signal
    // to work on.
    core.setGateThreshold (-60.0);
    core.setCompressorEnabled (true);
    core.setCompressorThreshold (-20.0);
    core.setCompressorRatio (4.0);
    core.setCompressorMakeup (true);
    core.setLimiterEnabled (true);
    core.setLimiterThreshold (-1.5);
    core.setLimiterMakeup (true);
    runStage (state, core);
}
BENCHMARK (BM_DynamicsCoreAllStages);

template <typename JuceProcessor> void runJuce (benchmark::State& state, JuceProcessor& processor)
{
    // Called after the caller's setters. JUCE recomputes its time constants here for the given
    // sample rate.
    processor.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });
    Signal signal;
    float* channels[] = { signal.workLeft.data(), signal.workRight.data() };
    // The block only refers to the work channels. It can be built once because nextBlock()
    // overwrites those vectors without resizing them, so the pointers stay valid.
    juce::dsp::AudioBlock<float> block (channels, 2, blockSize);

    for (auto _ : state)
    {
        signal.nextBlock();
        processor.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (signal.workLeft.data());
    }
    reportPerSample (state);
}

void BM_BaselineJuceCompressor (benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-20.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (10.0f);
    compressor.setRelease (40.0f);
    runJuce (state, compressor);
}
BENCHMARK (BM_BaselineJuceCompressor);

// Uses the threshold and release of BM_DynamicsLimiter. JUCE's limiter has no attack setter, so
// the attack has no counterpart here.
void BM_BaselineJuceLimiter (benchmark::State& state)
{
    juce::dsp::Limiter<float> limiter;
    limiter.setThreshold (-1.5f);
    limiter.setRelease (10.0f);
    runJuce (state, limiter);
}
BENCHMARK (BM_BaselineJuceLimiter);

} // namespace
