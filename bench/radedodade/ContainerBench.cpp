// Containers in a network at 48 kHz with 64-sample stereo blocks against the same work done by
// hand: container.oversample at 2x and 4x (children: an empty chain) against
// juce::dsp::Oversampling up- and down-sampling the same blocks; container.repitch at 1.5 (an
// empty chain) against JUCE's Catmull-Rom interpolators resampling each channel there and back;
// container.clone running four serial clones of core.gain against four gains applied by hand;
// container.frame2_block running four core.gain children frame by frame (argument: the signal
// display off or on) against the four gains applied per frame by hand.
// ratio: the container's time per block over the baseline's, both timed in the same run (wall
// clock).

#include "support/radedodade/TestNodes.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>

namespace
{

using namespace radedodade;
using namespace radedodade::testing;

// These figures size the hand-written baselines as well as the networks, so a change here moves
// both sides of a ratio together. At 48 kHz a block of 64 samples lasts about 1.33 ms.
constexpr double containerSampleRate = 48000.0;
constexpr int containerBlockSize = 64;

// Writes a repeatable test pattern into the first two channels, so the buffer needs at least two
// channels of 64 samples. The remainder runs from 0 to 16, which gives values from -2.0 to 2.0 in
// steps of 0.25. The channels step by 3 and 4, so they differ: sample 6 is 18 % 17 = 1, or -1.75,
// on the left and 24 % 17 = 7, or -0.25, on the right.
void fill (juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < containerBlockSize; ++i)
            block.setSample (c, i, 0.25f * (float) ((i * (c + 3)) % 17) - 2.0f);
}

// Runs the JUCE oversampler outside the benchmark library's own timing loop and returns wall-clock
// seconds per block. The caller passes the iteration count it has just measured, so both averages
// cover equally many blocks. Set-up stays ahead of the clock.
double juceSecondsPerBlock (int factor, benchmark::IterationCount blocks)
{
    // JUCE takes the exponent, not the factor: 2 gives one doubling stage and 4 gives two.
    // Rounding turns the floating-point logarithm back into a whole stage count.
    juce::dsp::Oversampling<float> os (2, (size_t) juce::roundToInt (std::log2 (factor)),
                                       juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    // Sizes the internal buffers for the largest block, and has to come before the first
    // processSamplesUp.
    os.initProcessing (containerBlockSize);
    juce::AudioBuffer<float> buffer (2, containerBlockSize);
    fill (buffer);
    juce::dsp::AudioBlock<float> block (buffer);

    const auto start = std::chrono::steady_clock::now();

    for (benchmark::IterationCount i = 0; i < blocks; ++i)
    {
        // The returned block points into the oversampler's own storage. Nothing is done to it
        // before the way down, which matches the empty chain in the container.
        auto up = os.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0)[0]);
        // The result overwrites the input, so each pass resamples the output of the one before
        // rather than a fresh pattern.
        os.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           (double) std::max<benchmark::IterationCount> (blocks, 1);
}

// Builds the network, times it over the benchmark's iterations and then times JUCE over the same
// count. The count is final only once the loop has ended, which is why the baseline can't run
// first.
void BM_OversampleContainer (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    // Declared before the network, so it is destroyed after it.
    ScopedTestFactories factories;

    auto os = makeNode ("os", "container.oversample");
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Oversampling", nullptr);
    // The parameter holds the exponent as well: 1.0 for an argument of 2, and 2.0 for 4. Any other
    // argument would also get 2.0 while the baseline follows the logarithm, so a new factor needs
    // its own value here.
    p.setProperty (PropertyIds::Value, factor == 2 ? 1.0 : 2.0, nullptr);
    os.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    os.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (makeNode ("empty", "container.chain"), nullptr);

    DspNetwork network (makeNetwork ("bench", { os }));
    network.setNumChannels (2);
    network.prepareToPlay (containerSampleRate, containerBlockSize);

    juce::AudioBuffer<float> buffer (2, containerBlockSize);
    fill (buffer);
    // Refers to the buffer's channel pointers without copying samples, so the buffer must outlive
    // it and keep its size. The const_cast is needed because JUCE returns an array of const
    // pointers; the samples themselves are writable.
    ProcessDataDyn d{ const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, containerBlockSize, 0, 2 };

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        network.process (d);
        // Makes the output count as used, so the compiler can't drop the work as dead.
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    // Counts sample frames, not single samples: a stereo block adds 64, not 128.
    state.SetItemsProcessed (state.iterations() * containerBlockSize);

    // The baseline right after, so both see the same machine load.
    state.counters["ratio"] = ours / juceSecondsPerBlock (factor, state.iterations());
}

// Times the same JUCE work as juceSecondsPerBlock, but inside the library's loop, so the report
// shows its absolute time on a line of its own. Keep the two set-ups alike, or that line no longer
// describes the ratio's baseline.
void BM_JuceOversampling (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    juce::dsp::Oversampling<float> os (2, (size_t) juce::roundToInt (std::log2 (factor)),
                                       juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    os.initProcessing (containerBlockSize);
    juce::AudioBuffer<float> buffer (2, containerBlockSize);
    fill (buffer);
    juce::dsp::AudioBlock<float> block (buffer);

    for (auto _ : state)
    {
        auto up = os.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0)[0]);
        os.processSamplesDown (block);
    }

    state.SetItemsProcessed (state.iterations() * containerBlockSize);
}

BENCHMARK (BM_OversampleContainer)->Arg (2)->Arg (4);
BENCHMARK (BM_JuceOversampling)->Arg (2)->Arg (4);

// Times repeated calls of a callable and returns seconds per call. Baselines build their buffers
// and state first and pass just the per-block work, so set-up stays untimed. A count of zero
// divides by 1 instead of 0.
template <typename F> double containerSecondsPerBlock (benchmark::IterationCount blocks, F&& f)
{
    const auto start = std::chrono::steady_clock::now();

    for (benchmark::IterationCount i = 0; i < blocks; ++i)
        f();

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           (double) std::max<benchmark::IterationCount> (blocks, 1);
}

// Builds a parameter entry whose range starts at 0.0; callers give a value between that and
// maxValue. The null arguments mean that no undo manager records the changes.
juce::ValueTree parameterTree (const juce::String& id, double value, double maxValue)
{
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, id, nullptr);
    p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    p.setProperty (PropertyIds::MaxValue, maxValue, nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    return p;
}

/** The network's time per block for the container tree (signal display on or off), over the baseline's. */
template <typename Baseline>
void runAgainst (benchmark::State& state, juce::ValueTree tree, Baseline&& baseline, bool signalDisplay = false)
{
    // The container under test is the network's one top-level node, so the measured time includes
    // what the network itself adds per block.
    DspNetwork network (makeNetwork ("bench", { tree }));
    network.setNumChannels (2);
    network.prepareToPlay (containerSampleRate, containerBlockSize);
    network.setSignalDisplayEnabled (signalDisplay);

    // A network with an error processes nothing: that would time no work at all.
    if (network.getErrorHandler().getNumErrors() > 0)
    {
        state.SkipWithError ("the network has an error");
        return;
    }

    juce::AudioBuffer<float> buffer (2, containerBlockSize);
    fill (buffer);
    ProcessDataDyn d{ const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, containerBlockSize, 0, 2 };

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        network.process (d);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.SetItemsProcessed (state.iterations() * containerBlockSize);
    // The baseline is called after the loop with the final iteration count and must return seconds
    // per block, the same unit as the container's time.
    state.counters["ratio"] = ours / baseline (state.iterations());
}

void BM_RepitchContainer (benchmark::State& state)
{
    ScopedTestFactories factories;
    // Being constexpr, it can be read inside the baseline lambda, which captures nothing.
    constexpr double factor = 1.5;

    auto rp = makeNode ("rp", "container.repitch");
    rp.getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
        .appendChild (parameterTree ("RepitchFactor", factor, 2.0), nullptr);
    rp.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (makeNode ("empty", "container.chain"), nullptr);

    runAgainst (state, rp,
                [] (benchmark::IterationCount blocks)
                {
                    // Length of the resampled block: 64 / 1.5 = 42.67, rounded to 43.
                    const auto m = (int) std::lround ((float) (containerBlockSize / factor));
                    // Each interpolator keeps recent input samples and a fractional position
                    // between calls, so every channel needs its own for each direction. Sharing
                    // one would mix the histories of unrelated signals.
                    juce::CatmullRomInterpolator up[2], down[2];
                    // The work buffer holds 131 samples per channel, far above the 43 used here
                    // and still enough for a factor of 0.5, which needs 128.
                    juce::AudioBuffer<float> buffer (2, containerBlockSize), work (2, 2 * containerBlockSize + 3);
                    fill (buffer);

                    return containerSecondsPerBlock (
                        blocks,
                        [&]
                        {
                            for (int c = 0; c < 2; ++c)
                            {
                                // The ratio is input samples per output sample: 64 / 43, about
                                // 1.49, reads the whole block while writing 43 samples. The last
                                // argument, 0, means the input is not circular.
                                up[c].process ((double) containerBlockSize / m, buffer.getReadPointer (c),
                                               work.getWritePointer (c), m, containerBlockSize, 0);
                                // The inverse ratio, 43 / 64 or about 0.67, stretches the 43
                                // samples back to 64 in the original buffer.
                                down[c].process ((double) m / containerBlockSize, work.getReadPointer (c),
                                                 buffer.getWritePointer (c), containerBlockSize, m, 0);
                            }

                            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
                        });
                });
}

void BM_CloneContainer (benchmark::State& state)
{
    ScopedTestFactories factories;
    constexpr int numClones = 4;

    auto clone = makeNode ("clone", "container.clone");
    auto parameters = clone.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);
    parameters.appendChild (parameterTree ("NumClones", numClones, 16.0), nullptr);
    parameters.appendChild (parameterTree ("SplitSignal", 0.0, 2.0), nullptr);
    auto list = clone.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    // One chain per clone, each holding a single gain. The index keeps the IDs distinct, and the
    // loop bound matches NumClones, so every chain in the list is meant to run.
    for (int i = 0; i < numClones; ++i)
    {
        auto chain = makeNode ("c" + juce::String (i), "container.chain");
        auto g = makeNode ("g" + juce::String (i), "core.gain");
        g.getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
            .appendChild (parameterTree ("Gain", 1.0, 2.0), nullptr);
        chain.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (g, nullptr);
        list.appendChild (chain, nullptr);
    }

    runAgainst (state, clone,
                [] (benchmark::IterationCount blocks)
                {
                    juce::AudioBuffer<float> buffer (2, containerBlockSize);
                    fill (buffer);
                    // The gains are atomics so that each factor is loaded at run time; with a
                    // plain constant 1.0 the compiler could remove the multiplication.
                    std::atomic<float> gains[numClones];

                    for (auto& g : gains)
                        g.store (1.0f);

                    return containerSecondsPerBlock (blocks,
                                                     [&]
                                                     {
                                                         // Gains are the outer loop, so each one passes over
                                                         // the whole block before the next, as serial clones
                                                         // do. A gain is loaded once per channel, 4 x 2 = 8
                                                         // loads a block.
                                                         for (auto& g : gains)
                                                             for (int c = 0; c < 2; ++c)
                                                                 juce::FloatVectorOperations::multiply (
                                                                     buffer.getWritePointer (c), g.load(),
                                                                     containerBlockSize);

                                                         benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
                                                     });
                });
}

// The gains sit directly in the frame container. The argument switches the signal display for the
// network alone; the baseline is the same for both, so the gap between the two ratios is the cost
// of the display.
void BM_FrameContainer (benchmark::State& state)
{
    ScopedTestFactories factories;
    constexpr int numGains = 4;

    auto frames = makeNode ("frames", "container.frame2_block");
    auto list = frames.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (int i = 0; i < numGains; ++i)
    {
        auto g = makeNode ("g" + juce::String (i), "core.gain");
        g.getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
            .appendChild (parameterTree ("Gain", 1.0, 2.0), nullptr);
        list.appendChild (g, nullptr);
    }

    runAgainst (
        state, frames,
        [] (benchmark::IterationCount blocks)
        {
            juce::AudioBuffer<float> buffer (2, containerBlockSize);
            fill (buffer);
            std::atomic<float> gains[numGains];

            for (auto& g : gains)
                g.store (1.0f);

            return containerSecondsPerBlock (
                blocks,
                [&]
                {
                    for (int i = 0; i < containerBlockSize; ++i)
                    {
                        // Gathers one sample from each channel, applies all four gains, then
                        // writes the pair back. Unlike the clone baseline, every gain is loaded
                        // for every sample: 64 x 4 x 2 = 512 loads a block.
                        float frame[2] = { buffer.getSample (0, i), buffer.getSample (1, i) };

                        for (auto& g : gains)
                            for (auto& v : frame)
                                v *= g.load();

                        buffer.setSample (0, i, frame[0]);
                        buffer.setSample (1, i, frame[1]);
                    }

                    benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
                });
        },
        state.range (0) != 0);
}

BENCHMARK (BM_RepitchContainer);
BENCHMARK (BM_CloneContainer);
BENCHMARK (BM_FrameContainer)->Arg (0)->Arg (1);

} // namespace
