// A cable value fanning out to its targets, as the audio thread sends it once per block.

#include "radedodade/routing/GlobalRoutingManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using Manager = radedodade::routing::GlobalRoutingManager;

struct Sink final : Manager::CableTargetBase
{
    juce::String getTargetId() const override { return "Sink"; }
    void sendValue (double v) override { benchmark::DoNotOptimize (last = v); }
    double last = 0.0;
};

void BM_CableSendValue (benchmark::State& state)
{
    Manager::Cable::Ptr cable = new Manager::Cable ("bench");
    std::vector<Sink> sinks ((size_t) state.range (0));

    for (auto& s : sinks)
        cable->addTarget (&s);

    double v = 0.0;

    for (auto _ : state)
    {
        v = v < 1.0 ? v + 0.001 : 0.0;
        cable->sendValue (nullptr, v);
    }

    for (auto& s : sinks)
        cable->removeTarget (&s);

    state.SetItemsProcessed (state.iterations() * state.range (0));
}

BENCHMARK (BM_CableSendValue)->Arg (1)->Arg (8)->Arg (64);
} // namespace
