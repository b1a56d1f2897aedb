// math.tanh, math.add and core.gain (steady and while ramping) run through their node records as
// a network runs them, against the same loops written by hand. 48 kHz, 64-sample stereo blocks;
// each hand-written twin reports "ratio" = node time / hand-written time per block.

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/nodes/core/Gain.h"
#include "radedodade/nodes/math/MathOperations.h"
#include "radedodade/nodes/math/OpNode.h"
#include "runtime/math/FloatKernels.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <map>
#include <string>
#include <cmath>

namespace
{

using namespace radedodade;

constexpr double mathNodeSampleRate = 48000.0;
constexpr int mathNodeBlockSize = 64;

// Keeps an untouched input beside the work area that gets processed in place. d points at
// channels, and channels at work, all inside this object, so it has to be used where it was built
// and not copied.
struct MathNodeBlock
{
    MathNodeBlock()
    {
        // Values run from -0.4 to 0.4, in a different order on each channel.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < mathNodeBlockSize; ++i)
                input[c][i] = 0.05f * (float) ((i * (c + 3)) % 17) - 0.4f;

        d.channels = channels;
        d.numChannels = 2;
        d.numSamples = mathNodeBlockSize;
    }

    // Restores the input before every step; otherwise a gain below 1 applied in place would shrink
    // the samples further with each iteration. Node and twin both pay for this copy inside the
    // timed loop, which pulls the ratio towards 1: a 10 ns copy with steps of 40 and 20 ns gives
    // 50 / 30 = 1.67, not 2.
    ProcessDataDyn& fresh() noexcept
    {
        std::copy (&input[0][0], &input[0][0] + 2 * mathNodeBlockSize, &work[0][0]);
        return d;
    }

    float input[2][mathNodeBlockSize];
    float work[2][mathNodeBlockSize];
    float* channels[2] = { work[0], work[1] };
    ProcessDataDyn d;
};

/** Node benchmarks run before their hand-written twins and leave their time per block here;
    the twin reports "ratio" = node time / hand time (0 when the node one was filtered out). */
std::map<std::string, double> nodeTimes;

// Times step over fresh blocks and links the two halves of a pair through name: both must pass the
// same string, or the twin finds no node time.
template <typename Step>
void run (benchmark::State& state, MathNodeBlock& b, const std::string& name, bool isNode, Step&& step)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();

    for (auto _ : state)
    {
        step (b.fresh());
        // Together these two make the compiler treat the processed samples as used, so the work
        // cannot be removed.
        benchmark::DoNotOptimize (b.work[1][mathNodeBlockSize - 1]);
        benchmark::ClobberMemory();
    }

    const double perBlock = std::chrono::duration<double, std::nano> (Clock::now() - start).count() /
                            (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.SetItemsProcessed (state.iterations() * mathNodeBlockSize);

    // The library may call a benchmark several times with growing iteration counts; each call
    // overwrites the entry, so the last one counts. With no entry, the twin sets no counter at
    // all.
    if (isNode)
        nodeTimes[name] = perBlock;
    else if (auto it = nodeTimes.find (name); it != nodeTimes.end())
        state.counters["ratio"] = it->second / perBlock;
}

PrepareSpecs specs()
{
    PrepareSpecs ps;
    ps.sampleRate = mathNodeSampleRate;
    ps.blockSize = mathNodeBlockSize;
    ps.numChannels = 2;
    return ps;
}

// Brings a node to its starting state in a fixed order: create comes first because the parameter
// list is read from the created node, then every parameter receives its default, and only then do
// prepare and reset run.
template <typename T> void setDefaults (OpaqueNode& o)
{
    o.create<T>();
    for (auto& p : o.getParameterList())
        p.callback.call (p.info.defaultValue);
    o.prepare (specs());
    o.reset();
}

void BM_MathTanh (benchmark::State& state)
{
    // Declared before the node so that it is destroyed after it.
    NodePropertyRegistry::Holder registry;
    OpaqueNode o;
    setDefaults<math::OpNode<math::Operations::tanh, 1>> (o);
    MathNodeBlock b;
    run (state, b, "tanh", true, [&] (ProcessDataDyn& d) { o.process (d); });
}

void BM_MathTanhByHand (benchmark::State& state)
{
    MathNodeBlock b;
    float v = 1.0f;

    run (state, b, "tanh", false,
         [&] (ProcessDataDyn& d)
         {
             benchmark::DoNotOptimize (v); // a parameter value, as the node reads it
             for (int c = 0; c < d.numChannels; ++c)
             {
                 // With v at 1 the multiply is skipped and only the test is paid for. The compiler
                 // must still make the test, since DoNotOptimize hides the value from it.
                 if (v != 1.0f)
                     juce::FloatVectorOperations::multiply (d.channels[c], v, d.numSamples);
                 vezu::FloatKernels::tanh (d.channels[c], d.numSamples);
             }
         });
}

void BM_MathAdd (benchmark::State& state)
{
    NodePropertyRegistry::Holder registry;
    OpaqueNode o;
    setDefaults<math::OpNode<math::Operations::add, 1>> (o);
    // Replaces the default after prepare and reset, as a parameter change at run time would. The
    // value has to match v in the twin.
    o.getParameterList()[0].callback.call (0.25);
    MathNodeBlock b;
    run (state, b, "add", true, [&] (ProcessDataDyn& d) { o.process (d); });
}

void BM_MathAddByHand (benchmark::State& state)
{
    MathNodeBlock b;
    float v = 0.25f;

    run (state, b, "add", false,
         [&] (ProcessDataDyn& d)
         {
             benchmark::DoNotOptimize (v);
             for (int c = 0; c < d.numChannels; ++c)
                 juce::FloatVectorOperations::add (d.channels[c], v, d.numSamples);
         });
}

void BM_CoreGainSteady (benchmark::State& state)
{
    NodePropertyRegistry::Holder registry;
    OpaqueNode o;
    setDefaults<core::gain<1>> (o);
    o.getParameterList()[0].callback.call (-6.0);
    MathNodeBlock b;
    // A 20 ms ramp lasts 960 samples, or 15 blocks of 64; 100 blocks leave it well behind, so the
    // timed loop sees a constant gain.
    for (int i = 0; i < 100; ++i) // past the ramp
        o.process (b.fresh());

    run (state, b, "gain steady", true, [&] (ProcessDataDyn& d) { o.process (d); });
}

void BM_CoreGainSteadyByHand (benchmark::State& state)
{
    MathNodeBlock b;
    float g = (float) core::decibelsToGain (-6.0);

    run (state, b, "gain steady", false,
         [&] (ProcessDataDyn& d)
         {
             benchmark::DoNotOptimize (g);
             for (int c = 0; c < d.numChannels; ++c)
                 juce::FloatVectorOperations::multiply (d.channels[c], g, d.numSamples);
         });
}

/** Every block sets a new level, so the 20 ms ramp never ends; the hand loop ramps the same way. */
void BM_CoreGainRamping (benchmark::State& state)
{
    NodePropertyRegistry::Holder registry;
    OpaqueNode o;
    setDefaults<core::gain<1>> (o);
    auto setGain = o.getParameterList()[0].callback;
    MathNodeBlock b;
    int n = 0;

    run (state, b, "gain ramping", true,
         [&] (ProcessDataDyn& d)
         {
             // Even calls set -12 dB and odd calls -6 dB, starting with -12. The twin counts n the
             // same way and so follows the same sequence of targets.
             setGain.call ((n++ & 1) ? -6.0 : -12.0);
             o.process (d);
         });
}

void BM_CoreGainRampingByHand (benchmark::State& state)
{
    MathNodeBlock b;
    float current = 1.0f;
    int n = 0;

    run (state, b, "gain ramping", false,
         [&] (ProcessDataDyn& d)
         {
             const float target = (float) core::decibelsToGain ((n++ & 1) ? -6.0 : -12.0);
             // 960 samples are 20 ms at 48 kHz. The slope is worked out anew in every block from
             // the gain reached so far, so one block covers 64 / 960, a fifteenth, of the
             // remaining distance.
             const float delta = (target - current) * (1.0f / 960.0f);

             for (int c = 0; c < d.numChannels; ++c)
             {
                 // Each channel starts again from current, so both get the same gain curve.
                 float g = current;
                 for (int i = 0; i < d.numSamples; ++i)
                 {
                     d.channels[c][i] *= g;
                     g += delta;
                 }
             }

             // Moves on once per block, after both channels. From 1 towards about 0.251 (-12 dB)
             // the first block ends near 0.95.
             current += delta * (float) d.numSamples;
         });
}

// The library runs benchmarks in the order they are registered by default, so each node line must
// stay ahead of its ByHand line for the ratio to appear.
BENCHMARK (BM_MathTanh);
BENCHMARK (BM_MathTanhByHand);
BENCHMARK (BM_MathAdd);
BENCHMARK (BM_MathAddByHand);
BENCHMARK (BM_CoreGainSteady);
BENCHMARK (BM_CoreGainSteadyByHand);
BENCHMARK (BM_CoreGainRamping);
BENCHMARK (BM_CoreGainRampingByHand);

} // namespace
