// Valid model documents damaged one node at a time (a key dropped, an array cut short or
// lengthened, a number turned into text, zero, a negative or a huge value): every load either
// succeeds with a model that runs, or fails with a message. None may crash or read past the
// numbers it was given (the sanitizer builds watch for that).

#include "neural/NeuralNetwork.h"
#include "NeuralFailures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;
using vezu::NeuralNetwork;

namespace
{
json matrix (int rows, int columns, double scale = 0.1)
{
    json m = json::array();
    for (int r = 0; r < rows; ++r)
    {
        json row = json::array();
        for (int c = 0; c < columns; ++c)
            row.push_back (scale * std::sin (r * 1.3 + c * 0.7));
        m.push_back (row);
    }
    return m;
}

json vector (int n, double value = 0.05)
{
    return json (std::vector<double> ((size_t) n, value));
}

/** Every layer kind the reader knows, chained: 2 → dense 4 → gru 3 → lstm 2 → conv1d 2 →
    batchnorm → prelu → conv2d (1 filter over 2 features) → dense 1. */
json tensorFlowDocument()
{
    json conv1d = { { "type", "conv1d" },
                    { "activation", "tanh" },
                    { "shape", { nullptr, 2 } },
                    { "kernel_size", { 2 } },
                    { "dilation", { 2 } } };
    conv1d["weights"] = { json::array ({ matrix (2, 2), matrix (2, 2) }), vector (2) };

    json conv2d = { { "type", "conv2d" },     { "shape", { nullptr, 2 } }, { "num_filters_in", 1 },
                    { "num_features_in", 2 }, { "num_filters_out", 1 },    { "kernel_size_time", 2 },
                    { "padding", "same" },    { "kernel_size_feature", 1 } };
    conv2d["weights"] = { json::array ({ json::array ({ matrix (1, 1) }), json::array ({ matrix (1, 1) }) }),
                          vector (1) };

    return { { "in_shape", { nullptr, nullptr, 2 } },
             { "layers",
               { { { "type", "dense" },
                   { "activation", "relu" },
                   { "shape", { nullptr, 4 } },
                   { "weights", { matrix (2, 4), vector (4) } } },
                 { { "type", "gru" },
                   { "shape", { nullptr, 3 } },
                   { "weights", { matrix (4, 9), matrix (3, 9), matrix (2, 9) } } },
                 { { "type", "lstm" },
                   { "shape", { nullptr, 2 } },
                   { "weights", { matrix (3, 8), matrix (2, 8), vector (8) } } },
                 conv1d,
                 { { "type", "batchnorm" },
                   { "shape", { nullptr, 2 } },
                   { "epsilon", 0.001 },
                   { "weights", { vector (2, 1.0), vector (2, 0.0), vector (2, 0.0), vector (2, 1.0) } } },
                 { { "type", "prelu" }, { "shape", { nullptr, 2 } }, { "weights", { vector (2, 0.2) } } },
                 conv2d,
                 { { "type", "time-distributed-dense" },
                   { "activation", "sigmoid" },
                   { "shape", { nullptr, 1 } },
                   { "weights", { matrix (2, 1), vector (1) } } } } } };
}

/** The paths of every node of the document. */
void collect (const json& node, const json::json_pointer& path, std::vector<json::json_pointer>& paths)
{
    paths.push_back (path);

    if (node.is_object())
        for (auto it = node.begin(); it != node.end(); ++it)
            collect (it.value(), path / it.key(), paths);
    else if (node.is_array())
        for (size_t i = 0; i < node.size(); ++i)
            collect (node[i], path / i, paths);
}

json damage (json doc, juce::Random& random)
{
    std::vector<json::json_pointer> paths;
    collect (doc, json::json_pointer(), paths);
    const auto path = paths[(size_t) random.nextInt ((int) paths.size())];
    auto& node = doc[path];

    switch (random.nextInt (7))
    {
    case 0:
        if (!path.empty())
        {
            auto& parent = doc[path.parent_pointer()];
            if (parent.is_object())
                parent.erase (path.back());
            else
                parent.erase ((size_t) std::stoul (path.back()));
        }
        break;
    case 1:
        node = "x";
        break;
    case 2:
        node = 0;
        break;
    case 3:
        node = -1;
        break;
    case 4:
        node = random.nextBool() ? json (65536) : json (1e39);
        break;
    case 5:
        if (node.is_array())
            node.erase (node.begin() + (std::ptrdiff_t) (node.size() / 2), node.end());
        else
            node = json::array();
        break;
    default:
        if (node.is_array() && !node.empty())
            node.push_back (node[0]);
        else
            node = json::object();
        break;
    }

    return doc;
}

/** A loaded model runs a few frames with outputs that are numbers. */
void expectRuns (NeuralNetwork& n, const juce::String& what)
{
    std::vector<float> in ((size_t) n.getNumInputs(), 0.5f), out ((size_t) n.getNumOutputs(), 0.0f);

    for (int i = 0; i < 4; ++i)
        n.process (0, in.data(), out.data());

    for (auto v : out)
        EXPECT_FALSE (std::isnan (v)) << what;
}
} // namespace

TEST (MalformedModels, DamagedTensorFlowDocumentsLoadOrFailButNeverCrash)
{
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("tf");
    const auto valid = tensorFlowDocument();
    ASSERT_TRUE (n->loadTensorFlowModel (juce::JSON::parse (valid.dump())).wasOk());
    expectRuns (*n, "valid");

    juce::Random random (20240611);
    int failures = 0;

    for (int i = 0; i < 400; ++i)
    {
        auto doc = damage (valid, random);
        if (random.nextInt (4) == 0)
            doc = damage (doc, random);

        const auto text = doc.dump();
        if (neuralFailureOf ([&] { return n->loadTensorFlowModel (juce::JSON::parse (text)); }).isNotEmpty())
            ++failures;

        expectRuns (*n, text);
    }

    // Most damage is found; some (a number changed within range) is a valid model.
    EXPECT_GT (failures, 200);
}

TEST (MalformedModels, DamagedDenseWeightsAndNamDocumentsFailWithAMessage)
{
    NeuralNetwork::Holder holder;
    auto dense = holder.getOrCreate ("dense");
    ASSERT_TRUE (dense
                     ->build (juce::JSON::parse (R"([
        {"type": "Linear", "name": "0", "inputs": 2, "outputs": 3, "isActivation": false},
        {"type": "Tanh", "name": "1", "inputs": 3, "outputs": 3, "isActivation": true},
        {"type": "Linear", "name": "2", "inputs": 3, "outputs": 1, "isActivation": false}])"))
                     .wasOk());

    const json weights = {
        { "0.weight", matrix (3, 2) }, { "0.bias", vector (3) }, { "2.weight", matrix (1, 3) }, { "2.bias", vector (1) }
    };
    ASSERT_TRUE (dense->loadWeights (weights.dump()).wasOk());

    auto nam = holder.getOrCreate ("nam");
    const json namDocument = { { "version", "0.5.2" }, { "weights", vector (13802, 0.001) } };
    ASSERT_TRUE (nam->loadNAMModel (juce::JSON::parse (namDocument.dump())).wasOk());

    juce::Random random (99);

    for (int i = 0; i < 300; ++i)
    {
        const auto w = damage (weights, random).dump();
        neuralFailureOf ([&] { return dense->loadWeights (w); });
        expectRuns (*dense, w);
    }

    // The NAM document's numbers are many: damage them at the top levels only.
    for (auto d :
         { json::object(), json::array(), json ({ { "weights", "x" } }), json ({ { "weights", json::array() } }),
           json ({ { "weights", vector (13801) } }), json ({ { "weights", { 1, "2" } } }) })
    {
        // Loading weights refuses the document; a model made from it is silent.
        EXPECT_TRUE (neuralFailureOf ([&] { return nam->loadWeights (d.dump()); }).isNotEmpty()) << d.dump();
        EXPECT_TRUE (nam->loadNAMModel (juce::JSON::parse (d.dump())).wasOk()) << d.dump();
        expectRuns (*nam, d.dump());
    }
}
