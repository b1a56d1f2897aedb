// The audio network model: the flat weight order mapped onto taps, channels and dilations,
// small hand-made weight sets whose output is known, the response to silence, and the
// documents it refuses.

#include "neural/NAMKernels.h"
#include "neural/NAMModel.h"
#include "neural/NeuralNetwork.h"

#include "support/AllocationCounter.h"
#include "NeuralFailures.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

using vezu::NAMModel;
using vezu::NeuralNetwork;
using vezu::nam::fastTanh;

static_assert (std::is_same_v<NAMModel::LayerArray<1, 16, 8, false>, NAMModel::Network::First> &&
                   std::is_same_v<NAMModel::Projection<16, 8, true>, vezu::nam::Projection<16, 8, true>>,
               "the layer-array types are reachable under the model's name");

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
/** The network computed one number at a time, from the flat weight order, with every sum in
    the order the model keeps: 8-lane groups for the convolutions and the second head (lanes
    added as ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)), then the bias), the other
    projections from their bias one input after the other. */
struct ScalarReference
{
    struct Layer
    {
        int channels = 0, dilation = 0;
        std::vector<float> conv, convBias, condition, residual, residualBias; // conv[(o * 3 + tap) * C + i]
        std::vector<std::vector<float>> past;                                 // inputs, newest last
    };

    struct Array
    {
        int inputs = 0, channels = 0, heads = 0;
        bool headBias = false;
        std::vector<float> input, head, headBiasValues;
        std::vector<Layer> layers;
        std::vector<float> layerOutput, headOutput;
    };

    static float lanes (const float (&l)[8])
    {
        return ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
    }

    static Array read (const float*& w, int inputs, int channels, int heads, bool headBias)
    {
        Array a{ inputs, channels, heads, headBias, {}, {}, {}, {}, {}, {} };
        auto take = [&w] (std::vector<float>& v, size_t n) { v.assign (w, w + n), w += n; };
        const auto c = (size_t) channels;
        take (a.input, c * (size_t) inputs);

        for (int d = 1; d <= 512; d *= 2)
        {
            Layer l;
            l.channels = channels;
            l.dilation = d;
            l.conv.resize (c * 3 * c);

            for (size_t o = 0; o < c; ++o)
                for (size_t i = 0; i < c; ++i)
                    for (size_t k = 0; k < 3; ++k)
                        l.conv[(o * 3 + (2 - k)) * c + i] = *w++;

            take (l.convBias, c);
            take (l.condition, c);
            take (l.residual, c * c);
            take (l.residualBias, c);
            a.layers.push_back (std::move (l));
        }

        take (a.head, (size_t) heads * c);
        if (headBias)
            take (a.headBiasValues, (size_t) heads);
        return a;
    }

    static void process (Array& a, const float* in, float s, std::vector<float>& headSum)
    {
        const auto C = a.channels;
        std::vector<float> x ((size_t) C);

        for (int o = 0; o < C; ++o)
        {
            float sum = 0.0f;
            for (int j = 0; j < a.inputs; ++j)
                sum += a.input[(size_t) (o * a.inputs + j)] * in[j];
            x[(size_t) o] = sum;
        }

        for (auto& l : a.layers)
        {
            l.past.push_back (x);
            const auto n = l.past.size();
            const std::vector<float> none ((size_t) C, 0.0f);
            const auto& back = [&] (size_t k) -> const std::vector<float>& { return n > k ? l.past[n - 1 - k] : none; };
            const std::vector<float>* frames[3] = { &back (0), &back ((size_t) l.dilation),
                                                    &back (2 * (size_t) l.dilation) };
            std::vector<float> out ((size_t) C);

            for (int o = 0; o < C; ++o)
            {
                float lane[8];

                for (int j = 0; j < 8; ++j)
                {
                    float tap[3];
                    for (int t = 0; t < 3; ++t)
                    {
                        const auto* wt = &l.conv[(size_t) ((o * 3 + t) * C)];
                        tap[t] = wt[j] * (*frames[t])[(size_t) j];
                        for (int g = 8; g < C; g += 8)
                            tap[t] += wt[g + j] * (*frames[t])[(size_t) (g + j)];
                    }
                    lane[j] = (tap[0] + tap[1]) + tap[2];
                }

                const auto c = lanes (lane) + l.convBias[(size_t) o];
                const auto activation = fastTanh (c + l.condition[(size_t) o] * s);
                out[(size_t) o] = activation;
                headSum[(size_t) o] += activation;
            }

            std::vector<float> next ((size_t) C);
            for (int o = 0; o < C; ++o)
            {
                float r = l.residualBias[(size_t) o];
                for (int i = 0; i < C; ++i)
                    r += l.residual[(size_t) (o * C + i)] * out[(size_t) i];
                next[(size_t) o] = x[(size_t) o] + r;
            }

            // Only the last 2d + 1 inputs are ever read.
            if (l.past.size() > 2 * (size_t) l.dilation + 1)
                l.past.erase (l.past.begin());

            x = next;
        }

        a.layerOutput = x;
        a.headOutput.assign ((size_t) a.heads, 0.0f);

        for (int h = 0; h < a.heads; ++h)
        {
            const auto* wh = &a.head[(size_t) (h * C)];

            if (a.headBias)
            {
                float lane[8];
                for (int j = 0; j < 8; ++j)
                {
                    lane[j] = wh[j] * headSum[(size_t) j];
                    for (int g = 8; g < C; g += 8)
                        lane[j] += wh[g + j] * headSum[(size_t) (g + j)];
                }
                a.headOutput[(size_t) h] = lanes (lane) + a.headBiasValues[(size_t) h];
            }
            else
            {
                float sum = 0.0f;
                for (int c = 0; c < C; ++c)
                    sum += wh[c] * headSum[(size_t) c];
                a.headOutput[(size_t) h] = sum;
            }
        }
    }

    explicit ScalarReference (const std::vector<float>& w)
    {
        const float* cursor = w.data();
        first = read (cursor, 1, 16, 8, false);
        second = read (cursor, 16, 8, 1, true);
        outputGain = *cursor;
    }

    float step (float sample)
    {
        std::vector<float> headSum (16, 0.0f);
        process (first, &sample, sample, headSum);
        auto secondHeadSum = first.headOutput;
        process (second, first.layerOutput.data(), sample, secondHeadSum);
        return outputGain * second.headOutput[0];
    }

    Array first, second;
    float outputGain = 0.0f;
};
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

TEST (NAMModel, TheLayerStepsAreTheirOwnAndADilatedConvolutionGathersItsTaps)
{
    // Weight k = 2 of the pairs (o, o) is tap 0 (the current input), k = 0 tap 2 (2d back).
    const auto identityConvolution = [] (auto& conv, int k)
    {
        constexpr int c = std::remove_reference_t<decltype (conv)>::channels;
        std::vector<float> numbers ((size_t) (c * c * 3 + c), 0.0f);

        for (int o = 0; o < c; ++o)
            numbers[(size_t) ((o * c + o) * 3 + k)] = 1.0f;

        vezu::nam::Cursor cursor = numbers.data();
        conv.setWeights (cursor);
    };

    vezu::nam::DilatedConvolution<8, 2> current, oldest;
    identityConvolution (current, 2);
    identityConvolution (oldest, 0);

    float frame[8] = {};
    std::vector<int> writePositions;

    for (int i = 1; i <= 7; ++i)
    {
        for (auto& v : frame)
            v = (float) i;

        current.process (frame);
        oldest.process (frame);
        writePositions.push_back (oldest.writePos);

        EXPECT_EQ (current.output[3], (float) i) << i;
        EXPECT_EQ (oldest.output[3], i > 4 ? (float) (i - 4) : 0.0f) << i;

        // The three frames read, in tap order: now, d back and 2d back.
        EXPECT_EQ (oldest.taps[0][5], (float) i);
        EXPECT_EQ (oldest.taps[1][5], i > 2 ? (float) (i - 2) : 0.0f);
        EXPECT_EQ (oldest.taps[2][5], i > 4 ? (float) (i - 4) : 0.0f);
    }

    EXPECT_EQ (writePositions, (std::vector<int>{ 1, 2, 3, 4, 0, 1, 2 }));

    oldest.resetState();
    EXPECT_EQ (oldest.writePos, 0);
    EXPECT_EQ (oldest.taps[0][5], 0.0f);
    EXPECT_EQ (oldest.history[1][5], 0.0f);

    // A layer of zero weights passes its input on and adds nothing to the head sum.
    vezu::nam::Layer<8, 4> layer;
    float headSum[8] = {};
    layer.process (frame, 0.5f, headSum);
    EXPECT_EQ (layer.output[2], frame[2]);
    EXPECT_EQ (headSum[2], 0.0f);

    // The network's step is the model's: gain times the second array's head output.
    std::vector<double> w (NAMModel::numWeights, 0.0);
    w[(size_t) secondHeadBias] = 0.25;
    w[(size_t) gain] = 2.0;
    const auto m = std::make_unique<NAMModel> (document (w));
    auto network = std::make_unique<NAMModel::Network> (m->getNetwork());
    EXPECT_FLOAT_EQ (network->processSample (0.3f), 0.5f);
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
        EXPECT_TRUE (neuralFailureOf ([&] { return n->loadWeights (c.text); }).contains (c.message));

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
    // network passes it on and keeps the model.
    EXPECT_THROW (m->loadWeights ("not json"), std::exception);
    ASSERT_TRUE (n->loadNAMModel (document (w)).wasOk());
    EXPECT_TRUE (neuralFailureOf ([&] { return n->loadWeights ("not json"); }).contains ("parse error"));
    float x = 0.0f, y = 0.0f;
    n->process (0, &x, &y);
    EXPECT_FLOAT_EQ (y, 1.0f);

    EXPECT_TRUE (n->getModelJSON().isVoid());
}

TEST (NAMModel, EverySampleEqualsTheScalarSumsInTheirOrder)
{
    // Multiples of 1/4096, which the document carries exactly; a gain other than 1 so that it is
    // applied once.
    juce::Random random (282);
    auto w = zeros();
    std::vector<float> numbers (w.size());

    for (size_t i = 0; i < w.size(); ++i)
    {
        w[i] = (double) (random.nextInt (2401) - 1200) / 4096.0;
        numbers[i] = (float) w[i];
    }

    w[gain] = 1.25;
    numbers[gain] = 1.25f;

    auto m = make (w);
    ScalarReference reference (numbers);
    int differing = 0;

    // Past the longest history (2 × 512 samples), so that every tap reads written frames.
    for (int i = 0; i < 1300; ++i)
    {
        float x = 0.6f * std::sin (0.013f * (float) i) + 0.2f * (random.nextFloat() - 0.5f), y = 0.0f;
        m->process (&x, &y);
        const auto expected = reference.step (x);
        ASSERT_TRUE (std::isfinite (expected));

        if (y != expected && ++differing < 5)
            ADD_FAILURE() << "sample " << i << ": " << y << " != " << expected;
    }

    EXPECT_EQ (differing, 0);
}
