// The audio network model: the flat weight order mapped onto taps, channels and dilations,
// small hand-made weight sets whose output is known, the response to silence, and the
// documents it refuses.

#include "neural/NAMModel.h"
#include "neural/NeuralNetwork.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using vezu::NAMModel;
using vezu::NeuralNetwork;
using vezu::nam::fastTanh;

namespace
{
// Positions in the flat array.
constexpr int firstLayers = 16, firstLayerSize = 1072, firstHead = 10736;
constexpr int conditionOffset = 16 * 16 * 3 + 16; // within a first-array layer
constexpr int secondHead = 13792, secondHeadBias = 13800, gain = 13801;

juce::var document (const std::vector<double>& weights)
{
    juce::Array<juce::var> w;
    for (auto v : weights)
        w.add (v);

    auto* o = new juce::DynamicObject();
    o->setProperty ("version", "0.5.0");
    o->setProperty ("weights", w);
    return juce::var (o);
}

std::vector<double> zeros (int count = NAMModel::numWeights)
{
    return std::vector<double> ((size_t) count, 0.0);
}

/** Small numbers everywhere, so that every weight moves the output a little. */
std::vector<double> dense()
{
    auto w = zeros();
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = 0.05 * std::sin (0.7 * (double) i) + (i % 7 == 0 ? 0.02 : 0.0);
    w[gain] = 1.0;
    return w;
}

std::vector<float> namModelRun (NeuralNetwork::ModelBase& m, const std::vector<float>& input)
{
    std::vector<float> out;
    for (auto x : input)
    {
        float y = 0.0f;
        m.process (&x, &y);
        out.push_back (y);
    }
    return out;
}

std::unique_ptr<NAMModel> make (const std::vector<double>& w)
{
    return std::make_unique<NAMModel> (document (w));
}
} // namespace

TEST (NAMModel, FastTanhIsAnOddCloseApproximation)
{
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_NEAR (fastTanh (1.0f), 0.76382f, 2e-5f);

    for (float z = -6.0f; z <= 6.0f; z += 0.01f)
    {
        EXPECT_EQ (fastTanh (-z), -fastTanh (z));
        EXPECT_NEAR (fastTanh (z), std::tanh (z), 0.0037f) << z;
    }
}

TEST (NAMModel, HandMadeWeightsGiveTheExpectedSamples)
{
    // Only the head bias b and the gain g: every sample is g × b.
    auto w = zeros();
    w[secondHeadBias] = 0.5;
    w[gain] = 3.0;
    auto m = make (w);
    EXPECT_EQ (m->getNumInputs(), 1);
    EXPECT_EQ (m->getNumOutputs(), 1);
    for (auto y : namModelRun (*m, { 0.0f, 1.0f, -1.0f }))
        EXPECT_FLOAT_EQ (y, 1.5f);

    // All zeros: silence.
    for (auto y : namModelRun (*make (zeros()), { 0.3f, 1.0f }))
        EXPECT_EQ (y, 0.0f);

    // The first layer's condition weight of channel 0 puts fastTanh(x) into the head sum; the
    // heads carry it to the output: y = gain × (bias + 2 × fastTanh(x)).
    w = zeros();
    w[firstLayers + conditionOffset] = 1.0;
    w[firstHead] = 1.0;
    w[secondHead] = 2.0;
    w[secondHeadBias] = 0.5;
    w[gain] = 1.0;
    m = make (w);
    for (float x : { 0.0f, 0.3f, -1.2f })
        EXPECT_NEAR (namModelRun (*m, { x })[0], 0.5f + 2.0f * fastTanh (x), 1e-6f) << x;
}

TEST (NAMModel, TheOldestTapOfADilatedLayerReadsTwiceTheDilationBack)
{
    // Input projection channel 0 = 1 carries x through the (zero) first layer to the second
    // (dilation 2), whose number k = 0 of the pair (0, 0) reads the input 4 samples back.
    auto w = zeros();
    w[0] = 1.0;
    w[firstLayers + firstLayerSize] = 1.0;
    w[firstHead] = 1.0;
    w[secondHead] = 1.0;
    w[gain] = 1.0;

    auto y = namModelRun (*make (w), { 1, 0, 0, 0, 0, 0, 0 });
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR (y[(size_t) i], i == 4 ? fastTanh (1.0f) : 0.0f, 1e-6f) << i;

    // Number k = 2 of the same pair reads the current input.
    w[firstLayers + firstLayerSize] = 0.0;
    w[firstLayers + firstLayerSize + 2] = 1.0;
    y = namModelRun (*make (w), { 1, 0, 0 });
    EXPECT_NEAR (y[0], fastTanh (1.0f), 1e-6f);
    EXPECT_EQ (y[1], 0.0f);
}

TEST (NAMModel, AfterResetSilenceGivesTheSteadyResponseAndAFreshModelReachesIt)
{
    auto m = make (dense());
    auto fresh = make (dense());
    m->reset();

    const auto steady = namModelRun (*m, std::vector<float> (64, 0.0f));
    EXPECT_NE (steady[0], 0.0f) << "the biases are not zero";
    for (auto y : steady)
        EXPECT_EQ (y, steady[0]);

    // The receptive field is the current sample and 4092 before it.
    const auto settling = namModelRun (*fresh, std::vector<float> (4100, 0.0f));
    EXPECT_NE (settling[100], steady[0]);
    for (size_t i = 4092; i < settling.size(); ++i)
        EXPECT_EQ (settling[i], steady[0]) << i;

    // Processing allocates nothing.
    std::vector<float> block (256, 0.1f);
    vezu::test::ScopedAllocationCounter allocations;
    for (auto& x : block)
        m->process (&x, &x);
    EXPECT_EQ (allocations.getCount() + allocations.getFreeCount(), 0);
    EXPECT_TRUE (std::isfinite (block.back()));
}

TEST (NAMModel, AnArrayLongerThanNeededIsCutAndTheGainIsItsFixedEntry)
{
    auto w = zeros (NAMModel::numWeights + 3);
    w[secondHeadBias] = 1.0;
    w[gain] = 2.0;
    w.back() = 7.0;
    EXPECT_FLOAT_EQ (make (w)->getOutputGain(), 2.0f);
}

TEST (NAMModel, AClonesWeightsAreThoseOfTheDocumentItWasMadeFrom)
{
    auto w = zeros();
    w[secondHeadBias] = 1.0;
    w[gain] = 1.0;
    auto m = make (w);

    w[gain] = 4.0;
    ASSERT_TRUE (m->loadWeights (juce::JSON::toString (document (w), true)).wasOk());
    EXPECT_FLOAT_EQ (namModelRun (*m, { 0.0f })[0], 4.0f);

    std::unique_ptr<NeuralNetwork::ModelBase> copy (m->clone());
    EXPECT_FLOAT_EQ (namModelRun (*copy, { 0.0f })[0], 1.0f);
}

TEST (NAMModel, DocumentsWithoutUsableWeightsFailWithTheLibrarysTextOrLoadASilentModel)
{
    struct Case
    {
        juce::String text;
        const char* message;
    };

    const Case cases[] = {
        // The JSON library's own texts for a missing key, a document of the wrong type, a value
        // that is no array and an element that is no number.
        { R"({"version": "0.5.0"})", "key 'weights' not found" },
        { R"([1, 2, 3])", "cannot use at() with array" },
        { R"({"weights": 3})", "type must be array, but is number" },
        { R"({"weights": {"a": 1}})", "type must be array, but is object" },
        { R"({"weights": [1, "2"]})", "type must be number, but is string" },
        // A number no float holds, and fewer numbers than are read: refused before anything is read.
        { R"({"weights": [1, 1e300]})", "\"weights\" holds a number a float cannot hold" },
        { juce::JSON::toString (document (zeros (13801)), true), "\"weights\" holds 13801 numbers, 13802 are needed" },
        { R"({"weights": []})", "\"weights\" holds 0 numbers, 13802 are needed" },
    };

    auto w = zeros();
    w[secondHeadBias] = 1.0;
    w[gain] = 1.0;
    auto m = make (w);

    for (const auto& c : cases)
    {
        auto r = m->loadWeights (c.text);
        EXPECT_TRUE (r.getErrorMessage().contains (c.message)) << r.getErrorMessage();
        EXPECT_FLOAT_EQ (namModelRun (*m, { 0.0f })[0], 1.0f) << "no weight changed";
    }

    // Through the network: loading weights fails and keeps the model, but a document without
    // usable weights is a model of zeros that replaces the old one and is silent.
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("amp");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 40));
        ASSERT_TRUE (n->loadNAMModel (document (w)).wasOk());
        EXPECT_TRUE (n->loadWeights (c.text).getErrorMessage().contains (c.message));

        float x = 0.0f, y = 0.0f;
        n->process (0, &x, &y);
        EXPECT_FLOAT_EQ (y, 1.0f) << "the model kept its weights";

        const auto doc = juce::JSON::parse (c.text);
        EXPECT_TRUE (n->loadNAMModel (doc).wasOk());
        EXPECT_TRUE (std::make_unique<NAMModel> (doc)->getConstructionResult().getErrorMessage().contains (c.message));

        y = 0.5f;
        n->process (0, &x, &y);
        EXPECT_FLOAT_EQ (y, 0.0f) << "the new model is silent";
    }

    // Text that is not JSON leaves the model's own loading with the parser's exception; the
    // network gives its message and keeps the model.
    EXPECT_THROW (m->loadWeights ("not json"), std::exception);
    ASSERT_TRUE (n->loadNAMModel (document (w)).wasOk());
    EXPECT_TRUE (n->loadWeights ("not json").getErrorMessage().contains ("parse error"));
    float x = 0.0f, y = 0.0f;
    n->process (0, &x, &y);
    EXPECT_FLOAT_EQ (y, 1.0f);

    EXPECT_TRUE (n->getModelJSON().isVoid());
}
