// The node benchmarks' common ground: 64-sample stereo blocks at 48 kHz, and the timing of a
// block function over as many blocks as the benchmark ran, so a node and its baseline are timed
// the same way in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/ProcessingTypes.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>

namespace radedodade::bench
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

inline PrepareSpecs makeSpecs (PolyHandler* voices = nullptr)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = blockSize;
    ps.numChannels = 2;
    ps.voiceIndex = voices;
    return ps;
}

struct StereoBlock
{
    StereoBlock()
    {
        data.channels = channels;
        data.numChannels = 2;
        data.numSamples = blockSize;
    }

    void fill (float v)
    {
        std::fill (std::begin (left), std::end (left), v);
        std::fill (std::begin (right), std::end (right), v);
    }

    float left[blockSize] = {}, right[blockSize] = {};
    float* channels[2] = { left, right };
    ProcessDataDyn data;
};

using BlockFunction = std::function<void (StereoBlock&)>;

/** Seconds per block of f over n blocks, each block first filled with the value. */
template <typename F> double secondsPerBlock (benchmark::IterationCount n, F&& f, float fillValue = 0.0f)
{
    StereoBlock b;
    const auto start = std::chrono::steady_clock::now();

    for (benchmark::IterationCount i = 0; i < n; ++i)
    {
        b.fill (fillValue);
        f (b);
        benchmark::DoNotOptimize (b.left[0]);
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (n, 1));
}

/** Seconds per block of f over the benchmark's own iterations. */
template <typename F> double secondsPerBlock (benchmark::State& state, F&& f, float fillValue = 0.0f)
{
    StereoBlock b;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        b.fill (fillValue);
        f (b);
        benchmark::DoNotOptimize (b.left[0]);
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
           static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
}

} // namespace radedodade::bench
