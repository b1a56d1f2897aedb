// Models given as TensorFlow JSON documents: recurrent and convolution steps against values
// computed by hand, and a table of documents that must be refused with a message.

#include "neural/NeuralNetwork.h"
#include "neural/TensorFlowModel.h"

#include "support/AllocationCounter.h"
#include "NeuralFailures.h"

#include <gtest/gtest.h>

using vezu::NeuralNetwork;

namespace
{
// juce::JSON::parse gives a void value for text it cannot read, so the assertion stops a debug
// build at a typing error in a test document. Without it the error would reach the loader and look
// like a fault of the layer under test.
juce::var parse (const juce::String& text)
{
    auto v = juce::JSON::parse (text);
    jassert (!v.isVoid());
    return v;
}

// The layer text is pasted in as it stands: callers join several layers with ", ", and the refusal
// table can put a bare 3 where an object belongs. The number of inputs becomes the last entry of
// "in_shape".
juce::String model (const juce::String& layers, int inputs = 1)
{
    return "{\"in_shape\": [null, null, " + juce::String (inputs) + "], \"layers\": [" + layers + "]}";
}

// One unit; the weights are kernel, recurrent kernel and bias, with the columns z, r and
// candidate. For x = 1 and h = 0: z = sig(0.5 + 0.1) = 0.6457, r = sig(-0.5 + 0.1) = 0.4013,
// candidate = tanh(1.0 + 0.2 + 0.4013 · -0.1) = 0.8210, so h = (1 - 0.6457) · 0.8210 = 0.2909. The
// two bias rows stay apart because r scales the second one but not the first.
const juce::String gru = R"({"type": "gru", "activation": "", "shape": [null, null, 1],
    "weights": [[[0.5, -0.5, 1.0]], [[0.2, 0.3, -0.4]], [[0.1, 0.0, 0.2], [0.0, 0.1, -0.1]]]})";

// Columns i, f, g, o. For x = 1 from a zero state: i = sig(0.5) = 0.6225, g = tanh(0.3) = 0.2913,
// o = sig(0.2) = 0.5498, so the cell is 0.1813 and the output 0.5498 · tanh(0.1813) = 0.0986. The
// forget bias of 1 first matters in the second step, since the cell starts at 0.
const juce::String lstm = R"({"type": "lstm", "activation": "", "shape": [null, null, 1],
    "weights": [[[0.5, 0.4, 0.3, 0.2]], [[0.1, 0.2, -0.3, 0.4]], [0, 1, 0, 0]]})";

// Weight 1 and bias 0 pass a value through unchanged. Behind a recurrent layer this makes the
// network's output the recurrent state itself; alone it is a model whose right answer is its own
// input.
const juce::String identityDense = R"({"type": "dense", "activation": "", "shape": [null, null, 1],
    "weights": [[[1.0]], [0.0]]})";

// Feeds one frame per call, in order, so state left by one input acts on the next. It hands over
// the address of a single float each way and therefore suits networks with one input and one
// output.
std::vector<float> runAll (NeuralNetwork& n, std::initializer_list<float> inputs)
{
    std::vector<float> result;

    for (auto x : inputs)
    {
        // A start value far from the expected results, so an output that process leaves unwritten
        // shows up in the comparison.
        float y = -99.0f;
        n.process (0, &x, &y);
        result.push_back (y);
    }

    return result;
}
} // namespace

TEST (TensorFlowModel, RecurrentStepsGiveTheHandComputedState)
{
    struct Case
    {
        juce::String layer;
        float first, second;
    };

    // z, r, n (GRU) and i, f, g, o (LSTM) worked through for the inputs 1 and 0.5 from a zero state.
    for (const auto& c : { Case{ gru, 0.29091515f, 0.38784339f }, Case{ lstm, 0.09862297f, 0.10948262f } })
    {
        NeuralNetwork::Holder holder;
        auto n = holder.getOrCreate ("rnn");
        ASSERT_TRUE (n->loadTensorFlowModel (parse (model (c.layer + ", " + identityDense))).wasOk()) << c.layer;

        auto y = runAll (*n, { 1.0f, 0.5f });
        EXPECT_NEAR (y[0], c.first, 1e-6f) << c.layer;
        EXPECT_NEAR (y[1], c.second, 1e-6f) << c.layer;

        // Reset goes back to the zero state; a clone starts there too.
        n->reset (-1);
        EXPECT_NEAR (runAll (*n, { 1.0f })[0], c.first, 1e-6f);
        // The network has processed one frame since its reset, so a clone that took over the
        // running state would give another first value. The comparison is exact: the same weights
        // and inputs must give the same floats.
        auto copy = n->clone (1);
        EXPECT_EQ (runAll (*copy, { 1.0f, 0.5f }), y);

        float frame = 1.0f;
        // Counting starts after loading and cloning, which may allocate, so that it covers the
        // process call alone. That call also runs in place, with one buffer as input and output.
        vezu::test::ScopedAllocationCounter allocations;
        n->process (0, &frame, &frame);
        EXPECT_EQ (allocations.getCount() + allocations.getFreeCount(), 0);
    }
}

TEST (TensorFlowModel, ADilatedConvolutionReadsTheRightPastFrames)
{
    // y(t) = 0.1 + 0.5 x(t - 2) + 2 x(t): the last kernel tap reads the current frame.
    auto conv = R"({"type": "conv1d", "activation": "", "shape": [null, null, 1], "kernel_size": [2],
        "dilation": [2], "weights": [[[[0.5]], [[2.0]]], [0.1]]})";

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("conv");
    ASSERT_TRUE (n->loadTensorFlowModel (parse (model (conv))).wasOk());
    // The first two results lack the 0.5 x(t - 2) term because frames before the start count as
    // zero. The third is 0.1 + 0.5 · 1 + 2 · 3 = 6.6. Reading the dilation as 1 would already
    // change the second from 4.1 to 4.6.
    auto y = runAll (*n, { 1.0f, 2.0f, 3.0f, 4.0f });
    EXPECT_FLOAT_EQ (y[0], 2.1f);
    EXPECT_FLOAT_EQ (y[1], 4.1f);
    EXPECT_FLOAT_EQ (y[2], 6.6f);
    EXPECT_FLOAT_EQ (y[3], 9.1f);
}

// The dense kernel is indexed [input][output]: for (1, 2) the first output is 1 · 1 + 1 · 2 = 3
// and the second -1 · 1 + 1 · 2 = 1, while a transposed reading would give (-1, 3). The batchnorm
// rows are gamma, beta, mean and variance; with epsilon 0 the divisors are exactly 2 and 1.
TEST (TensorFlowModel, DenseActivationsAndNormalisationChain)
{
    // 2 → dense(relu) → 2 → batchnorm → prelu → softmax.
    auto layers = R"({"type": "dense", "activation": "relu", "shape": [null, 2],
                      "weights": [[[1, -1], [1, 1]], [0, 0]]},
                     {"type": "batchnorm", "shape": [null, 2], "epsilon": 0,
                      "weights": [[2, 1], [1, 0], [0, 1], [4, 1]]},
                     {"type": "prelu", "shape": [null, 2], "weights": [[0.5, 0.5]]},
                     {"type": "activation", "activation": "softmax", "shape": [null, 2]})";

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("chain");
    ASSERT_TRUE (n->loadTensorFlowModel (parse (model (layers, 2))).wasOk());
    EXPECT_EQ (n->getNumInputs(), 2);
    EXPECT_EQ (n->getNumOutputs(), 2);

    // x = (1, 2): dense (3, 1) → relu (3, 1) → norm (2·3/2 + 1, (1 − 1)/1) = (4, 0) → prelu (4, 0).
    const float x[2] = { 1.0f, 2.0f };
    float y[2] = {};
    n->process (0, x, y);
    // Softmax of (4, 0) with numerator and denominator divided by exp(4), which leaves 1 / (1 + e)
    // and e / (1 + e).
    const auto e = std::exp (-4.0f);
    EXPECT_NEAR (y[0], 1.0f / (1.0f + e), 1e-6f);
    EXPECT_NEAR (y[1], e / (1.0f + e), 1e-6f);

    // The description lists the stack; kinds the dense description has no name for stay untyped.
    auto d = n->getModelJSON();
    // Four layers in the document give five entries, because the dense layer's "relu" is listed as
    // an entry of its own behind the linear one.
    ASSERT_EQ (d.size(), 5);
    EXPECT_EQ (d[0]["type"].toString(), "Linear");
    EXPECT_EQ (d[1]["type"].toString(), "ReLU");
    EXPECT_EQ (d[2]["name"].toString(), "batchnorm");
    EXPECT_EQ (d[2]["type"].toString(), "");
    EXPECT_EQ (d[4]["name"].toString(), "softmax");
    EXPECT_FALSE ((bool) d[4]["isActivation"]);

    EXPECT_EQ (neuralFailureOf ([&] { return n->loadWeights ("{}"); }),
               "Tensor Flow models will initialise their weights with the model JSON");
    n->process (0, x, y);
    EXPECT_NEAR (y[0], 1.0f / (1.0f + e), 1e-6f) << "the document's weights stay";
}

TEST (TensorFlowModel, AConvolutionOverFeaturesStridesAndPads)
{
    // 1 filter over 4 features, kernel 1 × 2 in time and features, stride 2, "valid": 2 features out.
    auto conv = R"({"type": "conv2d", "activation": "", "shape": [null, null, 2], "num_filters_in": 1,
        "num_features_in": 4, "num_filters_out": 1, "kernel_size_time": 1, "kernel_size_feature": 2,
        "strides": 2, "padding": "valid", "weights": [[[[[1.0]], [[10.0]]]], [0.5]]})";

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("conv2d");
    ASSERT_TRUE (n->loadTensorFlowModel (parse (model (conv, 4))).wasOk());
    // Without padding the kernel fits (4 - 2) / 2 + 1 = 2 times, over the features (1, 2) and (3,
    // 4). The kernel weights 1 and 10 keep the two taps apart in the sums: 1 + 20 and 3 + 40, plus
    // the bias of 0.5.
    EXPECT_EQ (n->getNumOutputs(), 2);

    const float x[4] = { 1, 2, 3, 4 };
    float y[2] = {};
    n->process (0, x, y);
    EXPECT_FLOAT_EQ (y[0], 0.5f + 1 + 20);
    EXPECT_FLOAT_EQ (y[1], 0.5f + 3 + 40);
}

TEST (TensorFlowModel, SamePaddingCentresTheKernelOverTheFeatures)
{
    // Kernel 3 over 4 features, stride 1: one feature of padding on each side.
    auto conv = R"({"type": "conv2d", "activation": "", "shape": [null, null, 4], "num_filters_in": 1,
        "num_features_in": 4, "num_filters_out": 1, "kernel_size_time": 1, "kernel_size_feature": 3,
        "padding": "same", "weights": [[[[[1.0]], [[10.0]], [[100.0]]]], [0.0]]})";

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("conv2d");
    ASSERT_TRUE (n->loadTensorFlowModel (parse (model (conv, 4))).wasOk());

    const float x[4] = { 1, 2, 3, 4 };
    float y[4] = {};
    n->process (0, x, y);
    // The weights 1, 10 and 100 show which feature met which tap. At the left edge the first tap
    // lies on padding, giving 10 · 1 + 100 · 2 = 210; at the right edge the last one does, giving
    // 1 · 3 + 10 · 4 = 43. The document names no stride, so this also covers the default of 1.
    EXPECT_FLOAT_EQ (y[0], 210.0f);
    EXPECT_FLOAT_EQ (y[1], 321.0f);
    EXPECT_FLOAT_EQ (y[2], 432.0f);
    EXPECT_FLOAT_EQ (y[3], 43.0f);
}

namespace
{
/** Keras' own formulas over the document's arrays: kernel [in][gates × units] with the gates
    side by side, recurrent kernel [units][gates × units]. */
struct Reference
{
    static float sig (double x) { return (float) (1.0 / (1.0 + std::exp (-x))); }

    // One entry of the product of the row vector v and the matrix m: row r belongs to input or
    // unit r, and col selects gate and unit. The matrix needs at least v.size() rows. The sum runs
    // in double to keep the reference's own rounding well below the test's tolerance.
    static double column (const juce::var& m, const std::vector<float>& v, int col)
    {
        double sum = 0.0;
        for (size_t r = 0; r < v.size(); ++r)
            sum += (double) m[(int) r][col] * v[r];
        return sum;
    }

    // Advances the state by one frame and returns it. The new state is collected in next because
    // the columns of u read the whole old h for each unit; writing into h directly would mix both
    // time steps.
    std::vector<float> gru (const std::vector<float>& x)
    {
        std::vector<float> next (h.size());
        const auto n = (int) h.size();
        for (int j = 0; j < n; ++j)
        {
            auto z = sig (column (w, x, j) + (double) b[0][j] + column (u, h, j) + (double) b[1][j]);
            auto r = sig (column (w, x, n + j) + (double) b[0][n + j] + column (u, h, n + j) + (double) b[1][n + j]);
            // The reset gate scales the finished recurrent sum together with its own bias row, not
            // the state before the multiplication. The two orders give different results once
            // there are several units or a recurrent bias.
            auto c = std::tanh (column (w, x, 2 * n + j) + (double) b[0][2 * n + j] +
                                r * (column (u, h, 2 * n + j) + (double) b[1][2 * n + j]));
            next[(size_t) j] = (float) ((1.0 - z) * c + z * h[(size_t) j]);
        }
        return h = next;
    }

    std::vector<float> lstm (const std::vector<float>& x)
    {
        std::vector<float> next (h.size());
        const auto n = (int) h.size();
        for (int j = 0; j < n; ++j)
        {
            // Gate g of unit j sits in column g · n + j: with three units, the output gate (3) of
            // unit 1 is column 10. The order is input, forget, candidate, output.
            auto gate = [&] (int g)
            { return column (w, x, g * n + j) + column (u, h, g * n + j) + (double) b[g * n + j]; };
            const auto i = sig (gate (0)), f = sig (gate (1)), o = sig (gate (3));
            const auto g = std::tanh (gate (2));
            // The cell can be updated in place, since unit j reads no cell but its own. The output
            // below needs this new value, so the two lines must keep their order.
            c[(size_t) j] = (float) (f * c[(size_t) j] + i * g);
            next[(size_t) j] = (float) (o * std::tanh ((double) c[(size_t) j]));
        }
        return h = next;
    }

    // Kernel, recurrent kernel and bias as they stand in the document. The bias has two rows for
    // the GRU but is one flat list for the LSTM.
    juce::var w, u, b;
    // The state, to be sized to the number of units and zeroed before the first step: both methods
    // take the unit count from h, and lstm indexes c by the same count.
    std::vector<float> h, c;
};

// A repeatable matrix whose entries vary with row, column and seed, so that swapped gates or a
// transposed matrix change the result. With columns = 0 it gives a flat list of rows numbers
// instead, the form of the LSTM bias.
juce::var numbers (int rows, int columns, int seed)
{
    juce::Array<juce::var> m;
    for (int r = 0; r < rows; ++r)
    {
        juce::Array<juce::var> row;
        for (int col = 0; col < columns; ++col)
            row.add (0.9 * std::sin (1.7 * seed + 0.31 * r + 1.13 * col));
        m.add (columns == 0 ? juce::var (0.4 * std::cos (seed + r)) : juce::var (row));
    }
    return m;
}
} // namespace

TEST (TensorFlowModel, RecurrentLayersOfSeveralUnitsFollowTheKerasGateLayout)
{
    // With a single unit, "gates side by side" and "units side by side" are the same layout. With
    // three, column 1 is unit 1 of the first gate rather than unit 0 of the second. Different
    // numbers of inputs and units also keep the kernel and the recurrent kernel distinct in shape.
    constexpr int inputs = 2, units = 3;

    for (const juce::String type : { "gru", "lstm" })
    {
        const auto gates = type == "gru" ? 3 : 4;
        Reference ref;
        ref.w = numbers (inputs, gates * units, 1);
        ref.u = numbers (units, gates * units, 2);
        ref.b = type == "gru" ? numbers (2, gates * units, 3) : numbers (gates * units, 0, 3);
        ref.h.assign (units, 0.0f);
        ref.c.assign (units, 0.0f);

        // DynamicObject is reference counted: the var made from the raw pointer further down takes
        // hold of it, so nothing is deleted by hand. Building the document from the reference's
        // own arrays spares a detour through number texts.
        auto* layer = new juce::DynamicObject();
        layer->setProperty ("type", type);
        layer->setProperty ("shape", juce::Array<juce::var>{ juce::var(), juce::var(), units });
        layer->setProperty ("weights", juce::Array<juce::var>{ ref.w, ref.u, ref.b });
        auto* doc = new juce::DynamicObject();
        doc->setProperty ("in_shape", juce::Array<juce::var>{ juce::var(), juce::var(), inputs });
        doc->setProperty ("layers", juce::Array<juce::var>{ juce::var (layer) });

        NeuralNetwork::Holder holder;
        auto n = holder.getOrCreate ("rnn");
        ASSERT_TRUE (n->loadTensorFlowModel (juce::var (doc)).wasOk()) << type;
        ASSERT_EQ (n->getNumOutputs(), units);

        for (int step = 0; step < 6; ++step)
        {
            const std::vector<float> x = { std::sin (0.7f * (float) step), 0.5f - 0.2f * (float) step };
            // Network and reference both carry their state along, so each must be stepped exactly
            // once per frame to stay comparable.
            const auto expected = type == "gru" ? ref.gru (x) : ref.lstm (x);
            float y[units] = {};
            n->process (0, x.data(), y);

            for (int j = 0; j < units; ++j)
                EXPECT_NEAR (y[j], expected[(size_t) j], 2e-6f) << type << " step " << step << " unit " << j;
        }
    }
}

TEST (TensorFlowModel, DocumentsThatCannotBeBuiltAreRefusedAndTheModelStays)
{
    struct Case
    {
        juce::String document;
        // The beginning of the expected message; a row may leave out the rest.
        const char* message;
    };

    // Most rows break one rule of an otherwise plausible layer. Where several things are wrong,
    // the row also fixes which check speaks first: the LSTM of 2 units has three unfit arrays, and
    // the kernel, due 4 · 2 = 8 columns, is the one named. Size rows go past a bound by
    // multiplication: 20000 filters over 4 features give 80000 outputs, and a kernel of 60000 taps
    // 60000 frames apart spans about 3.6 billion frames, more than a 32-bit int holds.
    const Case cases[] = {
        { "[1, 2]", "The model is not an object" },
        { R"({"layers": []})", "The model needs an \"in_shape\" whose last entry is a whole number from 1 to 65536" },
        { R"({"in_shape": [null, 0], "layers": []})", "The model needs an \"in_shape\"" },
        { R"({"in_shape": [null, 1], "layers": []})", "The model needs a \"layers\" array with at least one layer" },
        { model ("3"), "Layer 0 is not an object" },
        { model (R"({"type": "attention", "shape": [null, 1]})"), "Layer 0 (attention): unsupported layer type" },
        { model (R"({"shape": [null, 1]})"), "Layer 0 needs the text \"type\"" },
        { model (R"({"type": "dense", "weights": [[[1.0]], [0.0]]})"), "Layer 0 (dense): needs a \"shape\" array" },
        { model (R"({"type": "dense", "shape": [null, 1]})"), "Layer 0 (dense): needs a \"weights\" array" },
        { model (R"({"type": "dense", "shape": [null, 2], "weights": [[[1.0]], [0, 0]]})"),
          "Layer 0 (dense): kernel must have the shape [1, 2]" },
        { model (R"({"type": "dense", "shape": [null, 1], "weights": [[[1.0]]]})"),
          "Layer 0 (dense): has no bias (weights entry 1)" },
        { model (R"({"type": "dense", "shape": [null, 1], "weights": [[["one"]], [0.0]]})"),
          "Layer 0 (dense): kernel holds an entry that is not a number a float can hold" },
        { model (R"({"type": "dense", "shape": [null, 1], "weights": [[[1e300]], [0.0]]})"),
          "Layer 0 (dense): kernel holds an entry that is not a number a float can hold" },
        { model (R"({"type": "dense", "activation": "swish", "shape": [null, 1], "weights": [[[1]], [0]]})"),
          "Layer 0 (dense): unsupported activation \"swish\"" },
        { model (R"({"type": "gru", "shape": [null, 1], "weights": [[[1, 1, 1]], [[1, 1, 1]], [0, 0, 0]]})"),
          "Layer 0 (gru): bias must have the shape [2, 3]" },
        { model (R"({"type": "lstm", "shape": [null, 2], "weights": [[[1, 1, 1, 1]], [[1, 1, 1, 1]], [0]]})"),
          "Layer 0 (lstm): kernel must have the shape [1, 8]" },
        { model (R"({"type": "conv1d", "shape": [null, 2], "kernel_size": 1, "groups": 2, "weights": []})"),
          "Layer 0 (conv1d): the channels do not divide into 2 groups" },
        { model (R"({"type": "conv1d", "shape": [null, 1], "weights": []})"),
          "Layer 0 (conv1d): needs \"kernel_size\"" },
        { model (R"({"type": "conv1d", "shape": [null, 1], "kernel_size": 3, "weights": [[[[1]]], [0]]})"),
          "Layer 0 (conv1d): kernel must have the shape [3, 1, 1]" },
        { model (R"({"type": "conv1d", "shape": [null, 1], "kernel_size": 60000, "dilation": 60000, "weights": []})"),
          "Layer 0 (conv1d): is too large" },
        { model (R"({"type": "conv2d", "shape": [null, 1], "num_filters_in": 2, "num_features_in": 2,
                     "num_filters_out": 1, "kernel_size_time": 1, "weights": []})"),
          "Layer 0 (conv2d): takes 4 inputs but the layer before gives 1" },
        { model (R"({"type": "conv2d", "shape": [null, 1], "num_filters_in": 1, "num_features_in": 4,
                     "num_filters_out": 20000, "kernel_size_time": 1, "kernel_size_feature": 1, "weights": []})",
                 4),
          "Layer 0 (conv2d): gives more than 65536 outputs" },
        { model (R"({"type": "batchnorm", "shape": [null, 1], "weights": [[1]]})"),
          "Layer 0 (batchnorm): weights must hold gamma, beta, mean and variance, or mean and variance" },
        { model (R"({"type": "batchnorm", "shape": [null, 1], "epsilon": 0, "weights": [[0], [0]]})"),
          "Layer 0 (batchnorm): variance plus epsilon must be above 0" },
        { model (R"({"type": "prelu", "shape": [null, 2], "weights": [[1, 2, 3]]})", 2),
          "Layer 0 (prelu): alpha must hold 1 or 2 numbers" },
        { model (identityDense + R"(, {"type": "gru", "shape": [null, 1], "weights": [[[1, 1, 1]]]})"),
          "Layer 1 (gru): has no recurrent kernel (weights entry 1)" },
    };

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("n");
    // Loaded once, before the loop, so all rows are tried on the same network. After each refusal
    // it must still pass 0.25 through, which shows that a document failing halfway leaves no part
    // of itself behind.
    ASSERT_TRUE (n->loadTensorFlowModel (parse (model (identityDense))).wasOk());

    for (const auto& c : cases)
    {
        const auto message = neuralFailureOf ([&] { return n->loadTensorFlowModel (parse (c.document)); });
        EXPECT_TRUE (message.startsWith (c.message)) << message << "\n" << c.document;
        EXPECT_FLOAT_EQ (runAll (*n, { 0.25f })[0], 0.25f);
    }
}
