// The fixed two-array audio network over one second of mono 44.1 kHz audio: the model called
// directly sample by sample, and the same model as a math.neural node in a network, in 64-sample
// blocks. "x_realtime" is one second over the time taken; "ratio" in the node's run is its time
// over the direct run's (measured once at the start).

#include "neural/NAMModel.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int neuralNodeSampleRate = 44100;
constexpr int neuralNodeBlockSize = 64;

// Builds a weight set by formula, the same at every call, so the direct model and the node load
// equal weights. The array must hold numWeights entries.
juce::var neuralNodeDocument()
{
    juce::Array<juce::var> w;
    for (int i = 0; i < vezu::NAMModel::numWeights; ++i)
        w.add (0.08 * std::sin (0.37 * i) * std::cos (0.011 * i));
    // Replaces the last weight, which the formula would keep within 0.08 of zero, by 1.0.
    w.set (vezu::NAMModel::numWeights - 1, 1.0);

    auto* o = new juce::DynamicObject();
    o->setProperty ("weights", w);
    // The var takes a counted reference to the object, so the raw new needs no delete.
    return juce::var (o);
}

std::vector<float> oneSecond()
{
    std::vector<float> s ((size_t) neuralNodeSampleRate);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 110.0f * (float) i / neuralNodeSampleRate);
    return s;
}

// Input and output are the same sample, so the audio is overwritten; a caller that still needs it
// has to pass a copy.
double runDirect (vezu::NAMModel& model, std::vector<float>& audio)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto& x : audio)
        model.process (&x, &x);
    benchmark::DoNotOptimize (audio.data());
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void realtime (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * neuralNodeSampleRate);
    // The library multiplies the 1.0 by the iterations and divides by the time taken. At 20 ms per
    // iteration the counter reads 50.
    state.counters["x_realtime"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_NAMDirectOneSecond (benchmark::State& state)
{
    auto model = std::make_unique<vezu::NAMModel> (neuralNodeDocument());
    model->reset();
    auto audio = oneSecond();

    for (auto _ : state)
        runDirect (*model, audio);

    realtime (state);
}
BENCHMARK (BM_NAMDirectOneSecond)->Unit (benchmark::kMillisecond);

// Hands the host's controller to the network. The pointer is not owned, so the host must outlive
// this holder.
struct NeuralBenchHolder final : public radedodade::DspNetwork::Holder
{
    explicit NeuralBenchHolder (vezu::MainController* c) : mc (c) {}
    vezu::MainController* getHolderMainController() override { return mc; }
    vezu::MainController* mc;
};

void BM_NeuralNodeOneSecond (benchmark::State& state)
{
    using namespace radedodade;
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    NeuralBenchHolder holder (mc.controller());

    const auto doc = neuralNodeDocument();
    // The model is stored under "amp" before the node that names it is created. On failure
    // SkipWithError keeps the timed loop from running, though the setup in between is still
    // carried out.
    if (mc.getNeuralNetworks().getOrCreate ("amp")->loadNAMModel (doc).failed())
        state.SkipWithError ("the model did not load");

    auto* network = holder.getOrCreate ("bench");
    auto node = ::radedodade::testing::makeNodeTree ("nn", "math.neural");
    juce::ValueTree props (PropertyIds::Properties), p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, "Model", nullptr);
    // Must match the name given to getOrCreate above, as this string is what ties the node to the
    // loaded model.
    p.setProperty (PropertyIds::Value, "amp", nullptr);
    props.appendChild (p, nullptr);
    node.appendChild (props, nullptr);
    // The node goes into the root's tree before prepareToPlay, so it is part of the network when
    // that is prepared.
    network->getRootNode()
        ->getValueTree()
        .getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (node, nullptr);
    network->setNumChannels (1);
    network->prepareToPlay (neuralNodeSampleRate, neuralNodeBlockSize);

    auto audio = oneSecond();

    // The baseline, once: the same model called directly over the same second.
    vezu::NAMModel direct (doc);
    direct.reset();
    // runDirect overwrites its buffer, so it gets a copy and the node still starts from the
    // original sine.
    auto copy = audio;
    const auto directSeconds = runDirect (direct, copy);

    double nodeSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();

        for (int i = 0; i < (int) audio.size(); i += neuralNodeBlockSize)
        {
            float* channels[1] = { audio.data() + i };
            // 44100 is not a multiple of 64: after 689 full blocks 4 samples remain, and jmin
            // shortens the last block so that it ends with the buffer.
            ProcessDataDyn d{ channels, nullptr, juce::jmin (neuralNodeBlockSize, (int) audio.size() - i), 0, 1 };
            network->process (d);
        }

        benchmark::DoNotOptimize (audio.data());
        nodeSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    realtime (state);
    // Mean node time per iteration over the single direct run: 1.1 means 10 % more.
    state.counters["ratio"] = nodeSeconds / (double) state.iterations() / directSeconds;
}
BENCHMARK (BM_NeuralNodeOneSecond)->Unit (benchmark::kMillisecond);

} // namespace
