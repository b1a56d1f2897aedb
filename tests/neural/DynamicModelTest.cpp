// Dense models from layer descriptions and module listings: results against networks computed
// by hand, the weights document in and out, and the descriptions and weight sets a model
// refuses with a message.

#include "neural/DynamicModel.h"
#include "neural/NeuralNetwork.h"

#include "support/AllocationCounter.h"
#include "NeuralFailures.h"

#include <gtest/gtest.h>

using vezu::DynamicModel;
using vezu::NeuralNetwork;

namespace
{
// Makes one entry of the array that build takes. Nothing is checked here, so the refusal tests can
// also describe layers that cannot exist, such as a Linear with -4 outputs.
juce::var layer (const char* type, const char* name, int inputs, int outputs, bool isActivation)
{
    // The fields are filled by position, and inputs and outputs are both ints, so swapping them
    // would still compile.
    return DynamicModel::LayerDescription{ type, name, inputs, outputs, isActivation }.toVar();
}

// The names "0" and "2" must match the key prefixes in twoThreeOneWeights. The activation keeps
// the width at 3 and, being marked as one, needs no keys of its own.
juce::var twoThreeOne (const char* activation)
{
    return juce::Array<juce::var>{ layer ("Linear", "0", 2, 3, false), layer (activation, "1", 3, 3, true),
                                   layer ("Linear", "2", 3, 1, false) };
}

// Weight matrices hold one row per output and one column per input: 2 inputs and 3 outputs make
// three rows of two.
const char* twoThreeOneWeights = R"({
    "0.weight": [[0.5, -1.0], [1.0, 1.0], [-0.5, 0.25]], "0.bias": [0.1, -0.2, 0.3],
    "2.weight": [[1.0, 0.5, -2.0]], "2.bias": [0.05]})";

const char* listing = "Sequential(\n"
                      "  (0): Linear(in_features=1, out_features=8, bias=True)\n"
                      "  (1): Tanh()\n"
                      "  (2): Linear(in_features=8, out_features=1, bias=True)\n"
                      ")";

// For networks with a single output, since there is room for one float only. The list must hold as
// many values as the network has inputs; nothing here compares the two.
float run (NeuralNetwork& n, std::initializer_list<float> in)
{
    // A value none of these networks is expected to give, so a process call that writes nothing
    // shows up as a wrong result instead of a plausible zero.
    float out = -99.0f;
    n.process (0, in.begin(), &out);
    return out;
}
} // namespace

TEST (DynamicModel, ATwoThreeOneNetworkGivesTheHandComputedOutput)
{
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("dense");

    // h = W1 x + b1 = (-1.4, 2.8, 0.3) for x = (1, 2); y = W2 f(h) + b2.
    struct Case
    {
        const char* activation;
        float expected;
    };

    // With ReLU, f(h) = (0, 2.8, 0.3), so y = 0 + 0.5 * 2.8 - 2 * 0.3 + 0.05 = 0.85. The negative
    // first unit makes the result depend on the clipping.
    for (auto c : { Case{ "Tanh", -0.92166111f }, Case{ "ReLU", 0.85f }, Case{ "Sigmoid", -0.42973101f } })
    {
        // The same network is rebuilt for each activation, and the weights are loaded after each
        // build because their keys are looked up by the names of the built layers.
        ASSERT_TRUE (n->build (twoThreeOne (c.activation)).wasOk()) << c.activation;
        ASSERT_TRUE (n->loadWeights (twoThreeOneWeights).wasOk()) << c.activation;
        EXPECT_EQ (n->getNumInputs(), 2);
        EXPECT_EQ (n->getNumOutputs(), 1);
        EXPECT_NEAR (run (*n, { 1.0f, 2.0f }), c.expected, 1e-6f) << c.activation;
    }
}

TEST (DynamicModel, StepsWithoutAllocatingAndInPlace)
{
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("dense");
    ASSERT_TRUE (n->build (twoThreeOne ("Tanh")).wasOk());
    ASSERT_TRUE (n->loadWeights (twoThreeOneWeights).wasOk());

    // Sized for the two inputs. The single output lands in frame[0], over the first input, so a
    // step that wrote its output before it had read both inputs would give a wrong number.
    float frame[2] = { 1.0f, 2.0f };
    // Created after the build and the load, so that their allocations stay out of the counts.
    vezu::test::ScopedAllocationCounter allocations;
    n->process (0, frame, frame);
    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
    EXPECT_NEAR (frame[0], -0.92166111f, 1e-6f);
}

TEST (DynamicModel, AModuleListingBecomesDescriptions)
{
    auto records = DynamicModel::parsePytorchLayerText (listing);
    // Five lines give three records: the opening "Sequential(" and the closing parenthesis add
    // none. The size is asserted first because the lines below index into the vector.
    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (records[0].type.toString(), "Linear");
    EXPECT_EQ (records[0].name, "0");
    EXPECT_EQ (records[0].inputs, 1);
    EXPECT_EQ (records[0].outputs, 8);
    EXPECT_FALSE (records[0].isActivation);
    EXPECT_EQ (records[1].type.toString(), "Tanh");
    EXPECT_TRUE (records[1].isActivation);
    // "Tanh()" states no sizes, so both are taken from the 8 outputs of the layer before it.
    EXPECT_EQ (records[1].inputs, 8);
    EXPECT_EQ (records[1].outputs, 8);
    EXPECT_EQ (records[2].name, "2");

    // A nested block prefixes its layers until a closing line, which clears the prefix.
    auto nested = DynamicModel::parsePytorchLayerText ("Net(\n (net): Sequential(\n  (0): Linear(in_features=2, "
                                                       "out_features=4)\n  (1): ReLU()\n )\n (out): "
                                                       "Linear(in_features=4, out_features=1)\n)");
    ASSERT_EQ (nested.size(), 3u);
    EXPECT_EQ (nested[0].name, "net.0");
    EXPECT_EQ (nested[1].name, "net.1");
    EXPECT_EQ (nested[2].name, "out");

    // A line without a colon gives an empty type, which a build refuses.
    auto odd = DynamicModel::parsePytorchLayerText ("(0)");
    // The line still yields a record instead of being dropped, which is what lets a later build
    // notice it.
    ASSERT_EQ (odd.size(), 1u);
    EXPECT_TRUE (odd[0].type.isNull());

    auto json = DynamicModel::createModelJSONFromText (listing);
    ASSERT_EQ (json.size(), 3);
    // Comparing text also fixes the order of the properties and the kind of the values: the sizes
    // must be written as 8, not 8.0 or "8".
    EXPECT_EQ (juce::JSON::toString (json[1], true),
               R"({"type": "Tanh", "name": "1", "inputs": 8, "outputs": 8, "isActivation": true})");
}

TEST (DynamicModel, AListingFileIsReadUpToItsLimit)
{
    const juce::TemporaryFile temp (".txt");
    ASSERT_TRUE (temp.getFile().replaceWithText (listing));
    EXPECT_EQ (DynamicModel::createModelJSONFromTextFile (temp.getFile()).size(), 3);

    // A device that never ends is cut at the limit, not read until the memory runs out.
    EXPECT_TRUE (DynamicModel::createModelJSONFromTextFile (juce::File ("/dev/zero")).isVoid());
    // A missing file gives the same void result as one over the limit, so the return value alone
    // does not tell them apart.
    EXPECT_TRUE (DynamicModel::createModelJSONFromTextFile (juce::File ("/nonexistent/model.txt")).isVoid());
}

TEST (DynamicModel, APytorchDocumentAndItsDescriptionRoundTrip)
{
    // Eight rows of one number, 0.1 to 0.8, because the first layer has 1 input and 8 outputs.
    juce::String weights = "{\"0.weight\": [";
    for (int r = 0; r < 8; ++r)
        weights << (r > 0 ? ", " : "") << "[" << juce::String (0.1 * (r + 1), 15) << "]";
    // Only the last unit has a bias, and its output weight differs from the alternating 1 and -1,
    // so mixing up the order of the units changes the sum.
    weights << "], \"0.bias\": [0, 0, 0, 0, 0, 0, 0, 0.125], \"2.weight\": [[1, -1, 1, -1, 1, -1, 1, -0.333333333333]],"
            << " \"2.bias\": [0.01]}";

    // Reference counted: the juce::var made in the load call below takes ownership, so the pointer
    // must not be used after that statement.
    auto* doc = new juce::DynamicObject();
    doc->setProperty ("layers", listing);
    doc->setProperty ("weights", juce::JSON::parse (weights));

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("torch");
    ASSERT_TRUE (n->loadPytorchModel (juce::var (doc)).wasOk());

    float expected = 0.01f;
    const float signs[] = { 1, -1, 1, -1, 1, -1, 1, -0.333333333333f };
    // For the input 0.5 the last unit adds -0.3333 * tanh (0.8 * 0.5 + 0.125), that is -0.3333 *
    // tanh (0.525). The comparison allows 1e-6 because the model may round its sums in another
    // order.
    for (int r = 0; r < 8; ++r)
        expected += signs[r] * std::tanh (0.1f * (float) (r + 1) * 0.5f + (r == 7 ? 0.125f : 0.0f));
    EXPECT_NEAR (run (*n, { 0.5f }), expected, 1e-6f);

    // The description the model gives back names its layers by kind and builds the same model.
    auto description = n->getModelJSON();
    ASSERT_EQ (description.size(), 3);
    // Both Linear layers come back as "dense", so these names are neither unique nor the prefixes
    // used in the weights document.
    EXPECT_EQ (description[0]["name"].toString(), "dense");
    EXPECT_EQ (description[1]["name"].toString(), "tanh");
    EXPECT_EQ (description[2]["name"].toString(), "dense");
    EXPECT_EQ (description[1]["type"].toString(), "Tanh");

    // Written out and read back, the weights give the same numbers.
    auto again = holder.getOrCreate ("again");
    // Built from the listing and not from the description above, because the weights are keyed
    // "0." and "2.", the names the listing gives.
    ASSERT_TRUE (again->build (DynamicModel::createModelJSONFromText (listing)).wasOk());
    ASSERT_TRUE (again->loadWeights (juce::JSON::toString (juce::JSON::parse (weights), true, 15)).wasOk());
    // Exact equality, with no tolerance: 15 decimals must bring back the same floats, and the same
    // floats must give the same sum.
    EXPECT_EQ (run (*again, { 0.5f }), run (*n, { 0.5f }));

    // A clone carries the weights.
    std::unique_ptr<NeuralNetwork::ModelBase> copy (n->getInstance (0)->clone());
    float in = 0.5f, out = 0.0f;
    copy->process (&in, &out);
    EXPECT_EQ (out, run (*n, { 0.5f }));
}

TEST (DynamicModel, ALayerWithoutBiasKeyFailsAndKeepsItsWeights)
{
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("n");
    ASSERT_TRUE (n->build (juce::Array<juce::var>{ layer ("Linear", "fc", 2, 1, false) }).wasOk());
    ASSERT_TRUE (n->loadWeights (R"({"fc.weight": [[2, 3]], "fc.bias": [1]})").wasOk());

    // The new weight is present and fits; only the bias is missing. A loader that stored the
    // weight before looking for the bias would fail the check below.
    EXPECT_TRUE (neuralFailureOf ([&] { return n->loadWeights (R"({"fc.weight": [[4, 5]]})"); })
                     .contains ("key 'fc.bias' not found"));
    // 2 * 1 + 3 * 1 + 1 = 6 with the old weights. Had [4, 5] been taken with the old bias, the
    // result would be 10.
    EXPECT_FLOAT_EQ (run (*n, { 1.0f, 1.0f }), 6.0f);

    // A clone of a model whose last load failed, or that never loaded, is still made.
    std::unique_ptr<NeuralNetwork::ModelBase> copy (n->getInstance (0)->clone());
    EXPECT_NE (copy, nullptr);
    DynamicModel fresh (juce::Array<juce::var>{ layer ("Linear", "fc", 2, 1, false) });
    std::unique_ptr<NeuralNetwork::ModelBase> freshCopy (fresh.clone());
    EXPECT_NE (freshCopy, nullptr);
}

TEST (DynamicModel, DescriptionsThatCannotBeBuiltAreRefusedWithAMessage)
{
    struct Case
    {
        juce::var descriptions;
        const char* message;
    };

    // Messages give the layer's index, then its name in parentheses, and the first bad layer is
    // the one reported. The 60000 by 60000 layer is refused although each size is within the
    // stated range: it would need 3,600,000,000 weights, more than a 32-bit int can count. The
    // 1e300, the text "-2147483648" and the twenty-digit size check that sizes no layer can have
    // are refused however they are written.
    const Case cases[] = {
        { juce::Array<juce::var>{ layer ("Conv", "0", 1, 1, false) }, "Can't create layer with ID Conv" },
        { juce::Array<juce::var>{ layer ("", "0", 1, 1, false) }, "Can't create layer with ID " },
        { juce::Array<juce::var>(), "The model has no layers" },
        { juce::var ("not an array"), "The model has no layers" },
        { juce::Array<juce::var>{ layer ("Linear", "0", 2, 3, false), layer ("Linear", "1", 4, 1, false) },
          "Layer 1 (1) takes 4 inputs but the layer before gives 3" },
        { juce::Array<juce::var>{ layer ("Tanh", "0", 0, 0, false), layer ("Linear", "1", 0, 1, false) },
          "Layer 0 (0) needs sizes from 1 to 65536" },
        { juce::Array<juce::var>{ layer ("Linear", "0", 1, -4, false) }, "Layer 0 (0) needs sizes from 1 to 65536" },
        { juce::Array<juce::var>{ layer ("Linear", "0", 60000, 60000, false) },
          "Layer 0 (0) needs sizes from 1 to 65536" },
        { juce::JSON::parse (R"([{"type": "Linear", "name": "0", "inputs": 1e300, "outputs": 1}])"),
          "Layer 0 (0) needs sizes from 1 to 65536" },
        { juce::JSON::parse (R"([{"type": "Linear", "name": "0", "inputs": "-2147483648", "outputs": 1}])"),
          "Layer 0 (0) needs sizes from 1 to 65536" },
        { DynamicModel::createModelJSONFromText ("(0): Linear(in_features=99999999999999999999, out_features=2)"),
          "Layer 0 (0) needs sizes from 1 to 65536" },
        { juce::Array<juce::var>{ layer ("Linear", "0", 1, 4, false), layer ("ReLU", "1", 4, 2, true) },
          "Layer 1 (1) must give as many outputs as it takes" },
    };

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("n");

    for (const auto& c : cases)
    {
        EXPECT_EQ (neuralFailureOf ([&] { return n->build (c.descriptions); }), c.message)
            << juce::JSON::toString (c.descriptions, true);
        // No case here builds, so after each refusal the network must hold the empty model, not a
        // partly built one.
        EXPECT_NE (dynamic_cast<vezu::EmptyModel*> (n->getInstance (0)), nullptr);
    }

    // Called directly this time, to look at the exception's type and the result inside it and not
    // only at the text.
    try
    {
        n->build (cases[0].descriptions);
        // Reached only if build returns; without this line a build that did not throw would pass
        // unnoticed.
        ADD_FAILURE() << "an unknown layer type throws";
    }
    catch (const vezu::nn::ModelError& e)
    {
        EXPECT_TRUE (e.getResult().failed());
        EXPECT_EQ (e.getResult().getErrorMessage(), "Can't create layer with ID Conv") << "the exception carries it";
    }
}

TEST (DynamicModel, WeightSetsThatDoNotFitFailWithTheLibrarysTextOrAShapeMessage)
{
    struct Case
    {
        const char* weights;
        const char* message;
    };

    // These go with the 2-3-1 network: "0.weight" needs 3 rows of 2, "0.bias" 3 numbers and
    // "2.weight" 1 row of 3. Several documents leave out the "2." keys and still get a message
    // about layer 0, since that layer is handled first. 1e39 is a valid double but lies above the
    // largest float, about 3.4e38.
    const Case cases[] = {
        // A missing key or a document of the wrong kind: the JSON library's own text.
        { R"({"2.weight": [[1, 2]], "2.bias": [0]})", "key '0.weight' not found" },
        { R"({"0.weight": [[1, 2], [3, 4], [5, 6]], "2.weight": [[1, 2, 3]], "2.bias": [0]})",
          "key '0.bias' not found" },
        { R"([1, 2])", "cannot use at() with array" },
        { R"({"0.weight": [[1, 2], [3, "4"], [5, 6]], "0.bias": [0, 0, 0]})", "type must be number, but is string" },
        { R"({"0.weight": [[1, 2], [3, 4], [5, 6]], "0.bias": [0, 0, 0], "2.weight": [1, 2, 3], "2.bias": [0]})",
          "type must be array, but is number" },
        { R"({"0.weight": [[1, 2], [3, 4], [5, 6]], "0.bias": 0})", "type must be array, but is number" },
        // Fewer numbers than the layer reads, or one no float holds: refused before anything is read.
        { R"({"0.weight": [[1, 2], [3, 4]], "0.bias": [0, 0, 0]})", "\"0.weight\" must have the shape [3, 2]" },
        { R"({"0.weight": [[1, 2], [3, 4], [5]], "0.bias": [0, 0, 0]})", "\"0.weight\" must have the shape [3, 2]" },
        { R"({"0.weight": [[1, 2], [3, 4], [5, 6]], "0.bias": [0, 0]})", "\"0.bias\" must have the shape [3]" },
        { R"({"0.weight": [[1, 2], [3, 4], [5, 1e39]], "0.bias": [0, 0, 0]})",
          "\"0.weight\" holds a number a float cannot hold" },
    };

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("n");
    ASSERT_TRUE (n->build (twoThreeOne ("Tanh")).wasOk());

    for (const auto& c : cases)
    {
        const auto message = neuralFailureOf ([&] { return n->loadWeights (c.weights); });
        // Searches within the message because the JSON library puts its own exception prefix
        // before the text.
        EXPECT_TRUE (message.contains (c.message)) << c.weights << "\n" << message;
    }

    // Longer rows and arrays are read as far as the layer reads.
    ASSERT_TRUE (
        n->loadWeights (
             R"({"0.weight": [[1, 2], [3, 4], [5, 6]], "0.bias": [0, 0, 0.5], "2.weight": [[1, -1, 2]], "2.bias": [0.25]})")
            .wasOk());
    // The hidden sums are 0, 0.5 and 1.5, so the output is tanh (0) - tanh (0.5) + 2 * tanh (1.5)
    // + 0.25, about 1.598.
    const auto exact = run (*n, { 0.5f, -0.25f });
    // The surplus values are large, so reading one by mistake would change the output. The extra
    // row [9] is shorter than the 3 numbers a row needs and is still accepted: only rows that are
    // read must be long enough.
    ASSERT_TRUE (n->loadWeights (R"({"0.weight": [[1, 2, 9], [3, 4, 9], [5, 6, 9], [7, 7]], "0.bias": [0, 0, 0.5, 8],
                                     "2.weight": [[1, -1, 2, 9], [9]], "2.bias": [0.25, 9]})")
                     .wasOk());
    EXPECT_EQ (run (*n, { 0.5f, -0.25f }), exact);

    // Text that is not JSON at all: the parser's message, and the network still runs.
    EXPECT_TRUE (neuralFailureOf ([&] { return n->loadWeights (R"({"0.weight": [[1, 2)"); }).contains ("parse error"));
    EXPECT_TRUE (std::isfinite (run (*n, { 1.0f, 2.0f })));

    // A layer of a weighted kind that is not marked as an activation needs weights it cannot have.
    ASSERT_TRUE (
        n->build (juce::Array<juce::var>{ layer ("Linear", "0", 1, 2, false), layer ("Tanh", "1", 2, 2, false) })
            .wasOk());
    // The build accepts the wrong flag; the refusal comes only when weights are loaded. Layer 0's
    // weights fit, so the message can come only from layer 1.
    EXPECT_EQ (neuralFailureOf ([&] { return n->loadWeights (R"({"0.weight": [[1], [2]], "0.bias": [0, 0]})"); }),
               "Unknown type Tanh");
}
