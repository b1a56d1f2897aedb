// Per-sample cost of the neural network models as the DSP node runs them (one network step per
// sample, through the network's lock), for models of the sizes amp captures use: the fixed
// two-array audio network, and a TensorFlow LSTM and GRU with a dense output. The "x_realtime"
// counter is how many 48 kHz channels one core could run.

#include <benchmark/benchmark.h>

#include "neural/NAMModel.h"
#include "neural/NeuralNetwork.h"

#include <cmath>

namespace
{

constexpr double neuralNetworkSampleRate = 48000.0;
constexpr int neuralNetworkBlockSize = 64;

void report (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * neuralNetworkBlockSize);
    state.counters["x_realtime"] = benchmark::Counter ((double) neuralNetworkBlockSize / neuralNetworkSampleRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

/** Deterministic small numbers, as trained weights look. */
double weight (int i)
{
    return 0.08 * std::sin (0.37 * i) * std::cos (0.011 * i);
}

juce::var array (int count, int offset)
{
    juce::Array<juce::var> a;
    for (int i = 0; i < count; ++i)
        a.add (weight (offset + i));
    return a;
}

juce::var matrix (int rows, int columns, int offset)
{
    juce::Array<juce::var> m;
    for (int r = 0; r < rows; ++r)
        m.add (array (columns, offset + r * columns));
    return m;
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [k, v] : properties)
        o->setProperty (k, v);
    return juce::var (o);
}

juce::var shape (int n)
{
    return juce::Array<juce::var>{ juce::var(), juce::var(), n };
}

/** A recurrent layer of `units` and a dense layer to one output, as amp captures are trained. */
juce::var recurrentModel (const char* type, int units)
{
    const auto gates = juce::String (type) == "lstm" ? 4 : 3;
    auto bias = gates == 4 ? array (4 * units, 5) : matrix (2, 3 * units, 5);
    auto recurrent = object ({ { "type", type },
                               { "activation", "" },
                               { "shape", shape (units) },
                               { "weights", juce::Array<juce::var>{ matrix (1, gates * units, 1),
                                                                    matrix (units, gates * units, 2), bias } } });
    auto dense = object ({ { "type", "dense" },
                           { "activation", "" },
                           { "shape", shape (1) },
                           { "weights", juce::Array<juce::var>{ matrix (units, 1, 3), array (1, 4) } } });
    return object ({ { "in_shape", shape (1) }, { "layers", juce::Array<juce::var>{ recurrent, dense } } });
}

void runNetwork (benchmark::State& state, vezu::NeuralNetwork& network)
{
    float block[neuralNetworkBlockSize];
    for (int i = 0; i < neuralNetworkBlockSize; ++i)
        block[i] = 0.3f * std::sin (0.05f * (float) i);

    for (auto _ : state)
    {
        for (auto& x : block)
            network.process (0, &x, &x);
        benchmark::DoNotOptimize (block);
        benchmark::ClobberMemory();
    }
    report (state);
}

void BM_NAMModel (benchmark::State& state)
{
    vezu::NeuralNetwork::Holder holder;
    auto network = holder.getOrCreate ("amp");
    auto weights = array (vezu::NAMModel::numWeights, 0);
    weights.getArray()->set (vezu::NAMModel::numWeights - 1, 1.0);

    if (network->loadNAMModel (object ({ { "weights", weights } })).failed())
        state.SkipWithError ("the model did not load");

    runNetwork (state, *network);
}
BENCHMARK (BM_NAMModel);

void BM_TensorFlowRecurrent (benchmark::State& state, const char* type)
{
    vezu::NeuralNetwork::Holder holder;
    auto network = holder.getOrCreate ("amp");

    if (network->loadTensorFlowModel (recurrentModel (type, (int) state.range (0))).failed())
        state.SkipWithError ("the model did not load");

    runNetwork (state, *network);
}
BENCHMARK_CAPTURE (BM_TensorFlowRecurrent, lstm, "lstm")->Arg (16)->Arg (40);
BENCHMARK_CAPTURE (BM_TensorFlowRecurrent, gru, "gru")->Arg (16)->Arg (40);

} // namespace
