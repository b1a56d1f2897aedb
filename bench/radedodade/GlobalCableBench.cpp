// A cable value fanning out to its targets, as the audio thread sends it once per block; and a
// stereo block through a global signal (send, then receive) against a plain AudioBuffer copy of
// it, the "ratio" counter being pair / copy.

#include "radedodade/core/NodeBase.h"
#include "radedodade/routing/GlobalRoutingManager.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <vector>

namespace
{
using GlobalCableManager = radedodade::routing::GlobalRoutingManager;

// Stands in for a cable target at the least possible cost: the store goes through DoNotOptimize,
// so the compiler cannot drop the delivery being timed.
struct Sink final : GlobalCableManager::CableTargetBase
{
    juce::String getTargetId() const override { return "Sink"; }
    void sendValue (double v) override { benchmark::DoNotOptimize (last = v); }
    double last = 0.0;
};

void BM_CableSendValue (benchmark::State& state)
{
    GlobalCableManager::Cable::Ptr cable = new GlobalCableManager::Cable ("bench");
    std::vector<Sink> sinks ((size_t) state.range (0));

    // The cable is given raw addresses into the vector, so sinks must not be resized between here
    // and the removal loop.
    for (auto& s : sinks)
        cable->addTarget (&s);

    double v = 0.0;

    for (auto _ : state)
    {
        // Consecutive sends never carry the same number: v climbs in steps of 0.001 and drops back
        // to 0 once it has reached 1.
        v = v < 1.0 ? v + 0.001 : 0.0;
        cable->sendValue (nullptr, v);
    }

    // sinks is declared after cable and so is destroyed first; without this loop the cable would
    // outlive targets it still points to.
    for (auto& s : sinks)
        cable->removeTarget (&s);

    // Counts deliveries, not sends: with 8 targets one iteration adds 8 items.
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

BENCHMARK (BM_CableSendValue)->Arg (1)->Arg (8)->Arg (64);

struct Node final : radedodade::NodeBase
{
    Node() : NodeBase (nullptr, juce::ValueTree ("Node")) {}
    void process (radedodade::ProcessDataDyn&) override {}
    void processFrame (radedodade::FrameView&) override {}
    void reset() override {}
};

void BM_SignalSendReceiveAgainstCopy (benchmark::State& state)
{
    constexpr int blockSize = 512;
    GlobalCableManager::Signal::Ptr signal = new GlobalCableManager::Signal ("bench");
    Node sender, receiver;
    const radedodade::PrepareSpecs ps{ 44100.0, blockSize, 2, nullptr };
    signal->setSendNode (&sender, ps);
    signal->addReceiveNode (&receiver, ps);

    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            in.setSample (c, i, (float) i / blockSize);

    radedodade::ProcessDataDyn src{ const_cast<float**> (in.getArrayOfWritePointers()), nullptr, blockSize, 0, 2 };
    radedodade::ProcessDataDyn dst{ const_cast<float**> (out.getArrayOfWritePointers()), nullptr, blockSize, 0, 2 };

    using Clock = std::chrono::steady_clock;
    Clock::duration pairTime{}, copyTime{};
    constexpr int repeats = 64;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();

        // 64 blocks of 512 frames run between two clock reads, which spreads the cost of reading
        // the clock over 32768 frames.
        for (int r = 0; r < repeats; ++r)
        {
            signal->push (&sender, src, 1.0f);
            signal->pull (dst, 1.0f, 0);
        }

        const auto t1 = Clock::now();

        // The baseline mixes with addFrom, so it reads the destination as well as writing it.
        for (int r = 0; r < repeats; ++r)
            for (int c = 0; c < 2; ++c)
                out.addFrom (c, 0, in, c, 0, blockSize);

        const auto t2 = Clock::now();
        pairTime += t1 - t0;
        copyTime += t2 - t1;
        benchmark::DoNotOptimize (out.getReadPointer (1));
    }

    // Divides the summed times instead of averaging a ratio per iteration: 3 ms of pairs against 1
    // ms of copies gives 3. A copy time of zero gives 0, not a division by zero.
    state.counters["ratio"] = copyTime.count() > 0 ? (double) pairTime.count() / (double) copyTime.count() : 0.0;
    state.SetItemsProcessed (state.iterations() * repeats * blockSize);
}

BENCHMARK (BM_SignalSendReceiveAgainstCopy);
} // namespace
