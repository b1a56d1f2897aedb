// Cost of core.global_mod (reading a source buffer into the first channel, "Gain" mode) and
// core.matrix_mod (a buffer main source and a constant auxiliary one, "Scale") at 48 kHz in
// 64-sample blocks, against the same formulas written by hand over the same buffers.
// x_hand: how many times faster the node runs than the hand loop, both timed in the same run.

#include <benchmark/benchmark.h>

#include "radedodade/nodes/core/ModSourceNodes.h"
#include "runtime/events/VezuEvent.h"

#include <chrono>
#include <vector>

namespace
{

using radedodade::modulation::ModulationSignal;

constexpr double modSourceNodeSampleRate = 48000.0;
constexpr int modSourceNodeBlockSize = 64;
// Eight blocks of 64. The hand loops index readIndex + i without a bounds check, which holds
// because the length is a whole multiple of the block size: the last block starts at 448 and ends
// at 511. Changing either constant must keep that true.
constexpr int sourceLength = 512;

// Backing store for one slot of the source table. The signal handed out carries raw pointers into
// values and count, so the object must stay where it is, and values must not be resized, while a
// node can still read it.
struct ModSourceNodeSignal
{
    static ModulationSignal get (void* c, const vezu::VezuEvent&, bool)
    {
        // The object pointer stored beside this function in a slot comes back here as c, so it
        // must point to a ModSourceNodeSignal. The event and the flag are ignored.
        auto& s = *static_cast<ModSourceNodeSignal*> (c);
        return { s.kind, s.values.data(), s.constant, &s.count };
    }

    int kind = ModulationSignal::TimeVariant;
    std::vector<float> values;
    float constant = 0.5f;
    int count = sourceLength;
};

struct Source : public vezu::runtime_target::signal_source_list
{
    Source()
    {
        buffer.values.resize ((size_t) sourceLength);

        // A rising ramp from 0 to 511/512, for example 0.5 at i = 256, so the modulation value
        // differs from sample to sample.
        for (int i = 0; i < sourceLength; ++i)
            buffer.values[(size_t) i] = (float) i / (float) sourceLength;

        // The constant signal keeps the same kind as the buffer; what sets it apart is the zero
        // count, the empty values vector and the 0.5 in its constant field.
        constant.count = 0;
        radedodade::modulation::SignalSource t;
        t.sampleRate = modSourceNodeSampleRate;
        t.blockSize = modSourceNodeBlockSize;
        // These positions are what setSourceIndex (0) and setAuxIndex (1) select in the matrix
        // benchmark. The table holds addresses of this object's own members, so a copied Source
        // would still point into the original.
        t.slots[0] = { &buffer, ModSourceNodeSignal::get };
        t.slots[1] = { &constant, ModSourceNodeSignal::get };
        setTable (t);
    }

    int getRuntimeHash() const override { return 1; }
    int getType() const override { return 4; }

    ModSourceNodeSignal buffer, constant;
};

radedodade::PrepareSpecs modSourceNodeSpecs()
{
    radedodade::PrepareSpecs s;
    s.sampleRate = modSourceNodeSampleRate;
    s.blockSize = modSourceNodeBlockSize;
    s.numChannels = 2;
    return s;
}

// Mean time of one call to f. The clock is read once before and once after the whole loop, so its
// own cost is spread over all blocks; the divisor is at least 1, so zero blocks cannot divide by
// zero.
template <typename F> double modSourceNodeSecondsPerBlock (benchmark::IterationCount blocks, F&& f)
{
    const auto start = std::chrono::steady_clock::now();

    for (benchmark::IterationCount i = 0; i < blocks; ++i)
        f();

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (blocks, 1));
}

void BM_GlobalModNodeBuffer (benchmark::State& state)
{
    Source source;
    radedodade::core::global_mod<1> node;
    node.connectToRuntimeTarget (true, source.createConnection());
    node.setProcessSignal (1.0);
    node.setValue (0.9);
    node.setIntensity (0.8);
    node.prepare (modSourceNodeSpecs());

    std::vector<float> left ((size_t) modSourceNodeBlockSize), right ((size_t) modSourceNodeBlockSize);
    float* channels[2] = { left.data(), right.data() };
    radedodade::ProcessDataDyn data;
    data.channels = channels;
    data.numChannels = 2;
    data.numSamples = modSourceNodeBlockSize;

    // Timed by hand next to the library's own timer, because the counter needs a figure in the
    // same unit and from the same clock as the hand loop.
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        node.process (data);
        benchmark::DoNotOptimize (left[0]);
    }

    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));

    // The hand loop runs after the state loop has ended, so it stays out of the time the library
    // reports. It does as many blocks as the node did.
    int readIndex = 0;
    const double hand =
        modSourceNodeSecondsPerBlock (state.iterations(),
                                      [&]
                                      {
                                          const float a = 0.9f, b = 0.8f;

                                          for (int i = 0; i < modSourceNodeBlockSize; ++i)
                                          {
                                              // With m between 0 and 511/512 the result runs from
                                              // 0.1 to about 0.82, so the clamp costs time but
                                              // does not change a value.
                                              const float m = source.buffer.values[(size_t) (readIndex + i)];
                                              left[(size_t) i] = juce::jlimit (0.0f, 1.0f, a - b + a * b * m);
                                          }

                                          // Steps through the ramp block by block: 0, 64, up to
                                          // 448, then 512 % 512 brings it back to 0.
                                          readIndex = (readIndex + modSourceNodeBlockSize) % sourceLength;
                                          benchmark::DoNotOptimize (left[0]);
                                      });

    state.SetItemsProcessed (state.iterations() * modSourceNodeBlockSize);
    // Hand time over node time: 2.0 means the node needs half the time of the loop.
    state.counters["x_hand"] = hand / ours;
}
BENCHMARK (BM_GlobalModNodeBuffer);

void BM_MatrixModNode (benchmark::State& state)
{
    Source source;
    radedodade::core::matrix_mod<1> node;
    node.connectToRuntimeTarget (true, source.createConnection());
    node.setSourceIndex (0);
    node.setAuxIndex (1);
    node.setIntensity (0.7);
    node.setAuxIntensity (0.5);
    node.setZeroPosition (1.0);
    node.prepare (modSourceNodeSpecs());

    std::vector<float> left ((size_t) modSourceNodeBlockSize, 0.3f), right ((size_t) modSourceNodeBlockSize, 0.3f);
    float* channels[2] = { left.data(), right.data() };
    radedodade::ProcessDataDyn data;
    data.channels = channels;
    data.numChannels = 2;
    data.numSamples = modSourceNodeBlockSize;

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        node.process (data);
        benchmark::DoNotOptimize (left[0]);
    }

    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));

    // This loop goes on with the contents of left as the node runs left them; the buffer is not
    // set back to 0.3.
    int readIndex = 0;
    std::vector<float> a ((size_t) modSourceNodeBlockSize), b ((size_t) modSourceNodeBlockSize);
    const double hand =
        modSourceNodeSecondsPerBlock (state.iterations(),
                                      [&]
                                      {
                                          const float intensity = 0.7f, auxIntensity = 0.5f, z = 0.5f;
                                          const float aux = source.constant.constant;

                                          for (int i = 0; i < modSourceNodeBlockSize; ++i)
                                          {
                                              const float m = source.buffer.values[(size_t) (readIndex + i)];
                                              // With aux = 0.5 this gives x = (0.25 + 1 - 0.5) *
                                              // 0.7 = 0.525, so g runs from 0.475 at m = 0 up to
                                              // almost 1.
                                              const float x = (auxIntensity * aux + 1.0f - auxIntensity) * intensity;
                                              const float g = x * m + 1.0f - x;
                                              a[(size_t) i] = g;
                                              // Scales the distance from z in place: 0.3 with g =
                                              // 0.475 becomes -0.2 * 0.475 + 0.5 = 0.405. As g
                                              // stays below 1, repeated blocks draw the samples
                                              // towards 0.5, not towards zero.
                                              left[(size_t) i] = (left[(size_t) i] - z) * g + z;
                                          }

                                          readIndex = (readIndex + modSourceNodeBlockSize) % sourceLength;
                                          benchmark::DoNotOptimize (left[0]);
                                          // Makes the gain written to a observable, so the
                                          // compiler cannot drop that store as dead work.
                                          benchmark::DoNotOptimize (a[0]);
                                      });

    state.SetItemsProcessed (state.iterations() * modSourceNodeBlockSize);
    state.counters["x_hand"] = hand / ours;
}
BENCHMARK (BM_MatrixModNode);

} // namespace
