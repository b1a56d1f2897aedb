// The counters of the benchmarks that time a module against a plain loop of the same formulas:
// each side's time per iteration and "ratio", the module's over the loop's (below 1 is faster).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace vezu::bench
{

inline void reportRatio (benchmark::State& state, std::chrono::steady_clock::duration moduleTime,
                         std::chrono::steady_clock::duration loopTime, const std::string& moduleName = "module")
{
    const auto moduleSeconds = std::chrono::duration<double> (moduleTime).count();
    const auto loopSeconds = std::chrono::duration<double> (loopTime).count();
    const auto n = (double) std::max ((benchmark::IterationCount) 1, state.iterations());
    state.counters[moduleName + "_us"] = 1.0e6 * moduleSeconds / n;
    state.counters["loop_us"] = 1.0e6 * loopSeconds / n;
    state.counters["ratio"] = loopSeconds > 0.0 ? moduleSeconds / loopSeconds : 0.0;
}

} // namespace vezu::bench
