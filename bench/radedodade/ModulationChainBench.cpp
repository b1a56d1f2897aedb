// The audio-thread path of modulation: one value sent through a source's holder and a
// four-target scaling chain, against the same four targets called directly with values already
// in their ranges. Ratio = chain / direct.

#include "radedodade/core/DynamicChain.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{

using namespace radedodade;
using namespace radedodade::parameter;

struct ModulationChainSink
{
    static void set (void* o, double v) { static_cast<ModulationChainSink*> (o)->value = v; }
    double value = 0.0;
};

constexpr int numTargets = 4;

// Sinks are declared before targets, so they are destroyed after them. The targets hold raw
// addresses of the sinks, which rules out copying or moving this struct.
struct Targets
{
    Targets()
    {
        for (int i = 0; i < numTargets; ++i)
        {
            targets[(size_t) i] = new dynamic_base (&sinks[(size_t) i], ModulationChainSink::set);
            // Same start, different ends: 20000, 40000, 60000 and 80000, so one input gives four
            // different outputs.
            targets[(size_t) i]->range = ParameterRange (20.0, 20000.0 * (i + 1));
        }
    }

    std::array<ModulationChainSink, numTargets> sinks;
    std::array<dynamic_base::Ptr, numTargets> targets;
};

void BM_ScalingChainOfFourThroughHolder (benchmark::State& state)
{
    Targets t;
    dynamic_base_holder::Ptr holder (new dynamic_base_holder());
    dynamic_chain<1>::Ptr chain (new dynamic_chain<1>());

    for (auto& target : t.targets)
        chain->addParameter (target, false);

    holder->setParameter (nullptr, chain.get());
    double v = 0.0;

    for (auto _ : state)
    {
        // Sweeps v from 0 to 1 in about a thousand steps. The test comes before the addition, so v
        // can end slightly above 1.0 before it drops to 0.
        v = v < 1.0 ? v + 0.001 : 0.0;
        holder->call (v);
        benchmark::DoNotOptimize (t.sinks[3].value);
    }
}

void BM_FourDirectTargetCalls (benchmark::State& state)
{
    Targets t;
    double v = 0.0;

    for (auto _ : state)
    {
        v = v < 1.0 ? v + 0.001 : 0.0;

        // Maps v to the target's range by hand: v = 0.5 on the second target gives 20 + 0.5 *
        // 39980 = 20010.
        for (auto& target : t.targets)
            target->call (20.0 + v * (target->range.range.end - 20.0));

        benchmark::DoNotOptimize (t.sinks[3].value);
    }
}

BENCHMARK (BM_ScalingChainOfFourThroughHolder);
BENCHMARK (BM_FourDirectTargetCalls);

} // namespace
