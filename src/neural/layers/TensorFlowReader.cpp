/*
 * Turns a JSON model document into a LayerStack, throwing ModelError when the description does not
 * fit. The main function walks the layer array in order and wraps each entry in a reader that
 * knows how many values the stack gives so far. The reader function for that type then checks
 * sizes and tensor shapes, builds the layer and copies its weights in. Since checks come before
 * the copying loops, those loops index the JSON directly. Dense and convolution entries may also
 * name an activation, which becomes a separate layer behind them.
 */
#include "neural/layers/TensorFlowReader.h"

#include "neural/layers/ConvLayers.h"
#include "neural/layers/DenseLayers.h"
#include "neural/layers/RecurrentLayers.h"

namespace vezu::nn
{
namespace
{
using json = nlohmann::json;

// Typed, checked access to one layer's JSON, with errors that name the layer. It keeps a reference
// to the JSON, as do the tensors it returns, so the document must outlive both.
class LayerReader
{
public:
    LayerReader (const json& l, int layerIndex, int numInputs) : layer (l), in (numInputs)
    {
        if (!layer.is_object())
            throw ModelError ("Layer " + juce::String (layerIndex) + " is not an object");

        where = "Layer " + juce::String (layerIndex);
        // While this runs, type is still empty, so a failure reads "Layer 3 needs the text ...".
        // Later failures read "Layer 3 (gru): ...".
        type = juce::String (readString ("type"));
        where << " (" << type << ")";
    }

    [[noreturn]] void fail (const juce::String& message) const
    {
        throw ModelError (where + (type.isEmpty() ? " " : ": ") + message);
    }

    std::string readString (const char* key) const
    {
        auto it = layer.find (key);
        if (it == layer.end() || !it->is_string())
            fail (juce::String ("needs the text \"") + key + "\"");
        return it->get<std::string>();
    }

    std::string readOptionalString (const char* key) const
    {
        // A missing key and a value that is not text both give an empty string.
        auto it = layer.find (key);
        return it != layer.end() && it->is_string() ? it->get<std::string>() : std::string();
    }

    /** A positive integer, also given as a one-element array (Keras writes sizes as tuples). */
    int readSize (const char* key, int defaultValue = -1) const
    {
        auto it = layer.find (key);
        if (it == layer.end())
        {
            // A negative default marks the key as required.
            if (defaultValue < 0)
                fail (juce::String ("needs \"") + key + "\"");
            return defaultValue;
        }

        // Unwraps a one-element array, so [3] reads as 3; a longer array stays an array and fails
        // the number test below.
        const auto* v = &*it;
        if (v->is_array() && v->size() == 1)
            v = &(*v)[0];

        // Compared as long long, so a number too big for int is rejected before it is narrowed.
        if (!v->is_number_integer() || v->get<long long>() < 1 || v->get<long long>() > maxLayerSize)
            fail (juce::String ("\"") + key + "\" must be a whole number from 1 to " + juce::String (maxLayerSize));

        return v->get<int>();
    }

    float readFloat (const char* key, float defaultValue) const
    {
        auto it = layer.find (key);
        if (it == layer.end())
            return defaultValue;
        // The range is tested on the double first, since converting a larger value to float would
        // be undefined.
        if (!it->is_number() || !fitsFloat (it->get<double>()))
            fail (juce::String ("\"") + key + "\" must be a number");
        return it->get<float>();
    }

    int outputSize() const
    {
        auto it = layer.find ("shape");
        if (it == layer.end() || !it->is_array() || it->empty())
            fail ("needs a \"shape\" array");

        // Only the last entry counts, so a shape of [null, null, 16] gives 16.
        const auto& last = it->back();
        if (!last.is_number_integer() || last.get<long long>() < 1 || last.get<long long>() > maxLayerSize)
            fail ("the last \"shape\" entry must be a whole number from 1 to " + juce::String (maxLayerSize));

        return last.get<int>();
    }

    /** The weight tensor with this index, checked to have exactly these dimensions. */
    const json& tensor (size_t index, std::initializer_list<int> dims, const char* what) const
    {
        auto it = layer.find ("weights");
        if (it == layer.end() || !it->is_array())
            fail ("needs a \"weights\" array");
        if (index >= it->size())
            fail (juce::String ("has no ") + what + " (weights entry " + juce::String ((int) index) + ")");

        const auto& t = (*it)[index];
        // The tensor is walked down to its last number here, which lets callers index it and call
        // get<float>() without further tests. The dimensions are passed twice: as a range that
        // shrinks with the depth, and whole for the error text.
        check (t, dims.begin(), dims.end(), what, dims);
        return t;
    }

    size_t numTensors() const
    {
        auto it = layer.find ("weights");
        return it != layer.end() && it->is_array() ? it->size() : 0;
    }

    // Callers widen to long long before multiplying, so the product is formed in 64 bits, and call
    // this before building the layer, so an oversized one is refused ahead of its allocation.
    void checkFloats (long long count) const
    {
        if (count > maxLayerFloats)
            fail ("is too large");
    }

    const json& layer;
    const int in;
    juce::String type, where;

private:
    void check (const json& t, const int* dim, const int* end, const char* what, std::initializer_list<int> dims) const
    {
        // Each level of recursion uses up one dimension. For { 2, 3 } the tensor must be an array
        // of 2 arrays of 3 entries, and at the end of the list each entry must be a number.
        if (dim == end)
        {
            if (!t.is_number() || !fitsFloat (t.get<double>()))
                fail (juce::String (what) + " holds an entry that is not a number a float can hold");
            return;
        }

        if (!t.is_array() || (int) t.size() != *dim)
        {
            // The message gives the full expected shape, even when the mismatch lies in a nested
            // array.
            juce::StringArray s;
            for (auto d : dims)
                s.add (juce::String (d));
            fail (juce::String (what) + " must have the shape [" + s.joinIntoString (", ") + "]");
        }

        for (const auto& e : t)
            check (e, dim + 1, end, what, dims);
    }
};

std::unique_ptr<Layer> makeActivation (const LayerReader& r, const std::string& name, int size)
{
    Activation a;
    // fail() throws, so a is set whenever the line below is reached. The "alpha" value is read for
    // any activation, but ActivationLayer uses it just for elu.
    if (!activationFromName (name, a))
        r.fail ("unsupported activation \"" + juce::String (name) + "\"");
    return std::make_unique<ActivationLayer> (a, size, r.readFloat ("alpha", 1.0f));
}

std::unique_ptr<Layer> readDense (const LayerReader& r)
{
    const auto out = r.outputSize();
    r.checkFloats ((long long) r.in * out);
    const auto& kernel = r.tensor (0, { r.in, out }, "kernel");
    const auto& bias = r.tensor (1, { out }, "bias");

    auto d = std::make_unique<Dense> (r.in, out);
    // The document's kernel is indexed [input][output], while setWeight takes the output first.
    for (int i = 0; i < r.in; ++i)
        for (int o = 0; o < out; ++o)
            d->setWeight (o, i, kernel[(size_t) i][(size_t) o].get<float>());
    for (int o = 0; o < out; ++o)
        d->setBias (o, bias[(size_t) o].get<float>());
    return d;
}

std::unique_ptr<Layer> readConv1D (const LayerReader& r)
{
    const auto out = r.outputSize();
    const auto kernel = r.readSize ("kernel_size");
    const auto dilation = r.readSize ("dilation", 1);
    const auto groups = r.readSize ("groups", 1);

    // Both counts must divide evenly because the kernel stores r.in / groups inputs for each
    // output: 4 inputs in 2 groups make its second dimension 2.
    if (r.in % groups != 0 || out % groups != 0)
        r.fail ("the channels do not divide into " + juce::String (groups) + " groups");

    // Counts the input frames the kernel spans plus the weights. A kernel of 3 with dilation 4
    // spans 2 × 4 + 1 = 9 frames. Weights are counted as if there were one group, which is an
    // upper bound for grouped layers.
    r.checkFloats ((long long) ((kernel - 1) * (long long) dilation + 1) * r.in + (long long) kernel * r.in * out);
    const auto& w = r.tensor (0, { kernel, r.in / groups, out }, "kernel");
    const auto& bias = r.tensor (1, { out }, "bias");

    auto c = std::make_unique<Conv1D> (r.in, out, kernel, dilation, groups);
    for (int k = 0; k < kernel; ++k)
        for (int i = 0; i < r.in / groups; ++i)
            for (int o = 0; o < out; ++o)
                c->setWeight (o, k, i, w[(size_t) k][(size_t) i][(size_t) o].get<float>());
    for (int o = 0; o < out; ++o)
        c->setBias (o, bias[(size_t) o].get<float>());
    return c;
}

std::unique_ptr<Layer> readConv2D (const LayerReader& r)
{
    const auto filtersIn = r.readSize ("num_filters_in");
    const auto featuresIn = r.readSize ("num_features_in");
    const auto filtersOut = r.readSize ("num_filters_out");
    const auto kt = r.readSize ("kernel_size_time");
    const auto dilation = r.readSize ("dilation", 1);
    const auto stride = r.readSize ("strides", 1);
    const auto padding = r.readOptionalString ("padding");

    if (padding != "" && padding != "valid" && padding != "same")
        r.fail ("unsupported padding \"" + juce::String (padding) + "\"");
    // A frame arrives as one flat run of values, so features times filters must equal what the
    // stack gives at this point.
    if ((long long) filtersIn * featuresIn != r.in)
        r.fail ("takes " + juce::String (filtersIn * featuresIn) + " inputs but the layer before gives " +
                juce::String (r.in));

    // The feature extent of the kernel is read from the kernel itself when not given.
    auto kf = r.layer.contains ("kernel_size_feature") ? r.readSize ("kernel_size_feature") : 0;
    // Zero can stand for "not given" because readSize never returns less than 1. The tests go one
    // level deeper at a time, so nothing is indexed before it is known to be a non-empty array. A
    // kernel of shape [2, 5, 1, 8] gives 5; tensor() checks the remaining dimensions later.
    if (kf == 0)
    {
        auto weights = r.layer.find ("weights");
        if (weights == r.layer.end() || !weights->is_array() || weights->empty() || !(*weights)[0].is_array() ||
            (*weights)[0].empty() || !(*weights)[0][0].is_array() || (*weights)[0][0].empty() ||
            (*weights)[0][0].size() > (size_t) maxLayerSize)
            r.fail ("kernel must have the shape [time, feature, filters in, filters out]");
        kf = (int) (*weights)[0][0].size();
    }

    const auto same = padding == "same";
    // The output size is derived from the convolution rather than read from "shape", so it has to
    // be held to the size limit here.
    const auto featuresOut = Conv2D::getNumFeaturesOut (featuresIn, kf, stride, same);
    if (featuresOut < 1)
        r.fail ("the kernel is wider than the features");
    if ((long long) featuresOut * filtersOut > maxLayerSize)
        r.fail ("gives more than " + juce::String (maxLayerSize) + " outputs");

    r.checkFloats ((long long) ((kt - 1) * (long long) dilation + 1) * r.in +
                   (long long) kt * kf * filtersIn * filtersOut);
    const auto& w = r.tensor (0, { kt, kf, filtersIn, filtersOut }, "kernel");
    const auto& bias = r.tensor (1, { filtersOut }, "bias");

    auto c = std::make_unique<Conv2D> (filtersIn, featuresIn, filtersOut, kt, kf, dilation, stride, same);
    for (int t = 0; t < kt; ++t)
        for (int f = 0; f < kf; ++f)
            for (int i = 0; i < filtersIn; ++i)
                for (int o = 0; o < filtersOut; ++o)
                    c->setWeight (t, f, i, o, w[(size_t) t][(size_t) f][(size_t) i][(size_t) o].get<float>());
    for (int o = 0; o < filtersOut; ++o)
        c->setBias (o, bias[(size_t) o].get<float>());
    return c;
}

// The kernel, the recurrent kernel and the input bias of a recurrent layer: Keras' columns hold
// all units of gate 0, then all of gate 1, ...
void readGatedWeights (GatedRecurrentLayer& l, const LayerReader& r, const json& w, const json& u,
                       const json& inputBias)
{
    // The tensors must already have passed tensor() with matching shapes. Gate numbers go straight
    // through to the setters, so the column order in the document has to be the gate order the
    // layer's forward expects.
    const auto units = l.getOutputSize();

    for (int gate = 0; gate < l.getNumGates(); ++gate)
    {
        for (int j = 0; j < units; ++j)
        {
            // With 4 units, unit 1 of gate 2 is column 2 × 4 + 1 = 9.
            const auto col = (size_t) (gate * units + j);
            for (int i = 0; i < r.in; ++i)
                l.setInputWeight (gate, j, i, w[(size_t) i][col].get<float>());
            for (int h = 0; h < units; ++h)
                l.setRecurrentWeight (gate, j, h, u[(size_t) h][col].get<float>());
            l.setBias (gate, j, inputBias[col].get<float>());
        }
    }
}

std::unique_ptr<Layer> readGRU (const LayerReader& r)
{
    const auto units = r.outputSize();
    // Covers the two kernels together: 3 × units × inputs plus 3 × units × units.
    r.checkFloats ((long long) 3 * units * (r.in + units));
    const auto& w = r.tensor (0, { r.in, 3 * units }, "kernel");
    const auto& u = r.tensor (1, { units, 3 * units }, "recurrent kernel");
    // The bias has two rows: row 0 goes with the input product, row 1 with the recurrent one. They
    // stay separate because the reset gate scales row 1's candidate entries.
    const auto& b = r.tensor (2, { 2, 3 * units }, "bias");

    auto g = std::make_unique<GRULayer> (r.in, units);
    readGatedWeights (*g, r, w, u, b[0]);

    // Undoes the column numbering: with 4 units, column 9 is gate 2, unit 1.
    for (int col = 0; col < 3 * units; ++col)
        g->setRecurrentBias (col / units, col % units, b[1][(size_t) col].get<float>());

    return g;
}

std::unique_ptr<Layer> readLSTM (const LayerReader& r)
{
    const auto units = r.outputSize();
    r.checkFloats ((long long) 4 * units * (r.in + units));
    const auto& w = r.tensor (0, { r.in, 4 * units }, "kernel");
    const auto& u = r.tensor (1, { units, 4 * units }, "recurrent kernel");
    // One bias row serves both products here, so readGatedWeights fills in all the weights.
    const auto& b = r.tensor (2, { 4 * units }, "bias");

    auto l = std::make_unique<LSTMLayer> (r.in, units);
    readGatedWeights (*l, r, w, u, b);
    return l;
}

void flatten (const json& t, std::vector<float>& out, const LayerReader& r)
{
    // Collects numbers in document order from any nesting, so [[0.1, 0.2]] and [0.1, 0.2] give the
    // same list. The size is tested before descending, to bound how far the list can grow. An
    // empty array adds nothing and is left to the caller's count check.
    if (t.is_number() && fitsFloat (t.get<double>()))
        out.push_back (t.get<float>());
    else if (t.is_array() && out.size() + t.size() <= (size_t) maxLayerFloats)
        for (const auto& e : t)
            flatten (e, out, r);
    else
        r.fail ("alpha holds an entry that is not a number");
}

std::unique_ptr<Layer> readPReLU (const LayerReader& r)
{
    // Must come before the lookup below, which indexes "weights" as an array with at least one
    // entry.
    if (r.numTensors() < 1)
        r.fail ("has no alpha (weights entry 0)");

    std::vector<float> alpha;
    flatten (r.layer["weights"][0], alpha, r);

    // One shared alpha, or one per unit.
    if (alpha.size() != 1 && alpha.size() != (size_t) r.in)
        r.fail ("alpha must hold 1 or " + juce::String (r.in) + " numbers");

    auto p = std::make_unique<PReLU> (r.in);
    for (int i = 0; i < r.in; ++i)
        p->setAlpha (i, alpha[alpha.size() == 1 ? 0 : (size_t) i]);
    return p;
}

std::unique_ptr<Layer> readBatchNorm (const LayerReader& r, bool twoD)
{
    // The 2-D form shares statistics across features, so its channel count comes from the
    // document; otherwise each unit is its own channel.
    const auto channels = twoD ? r.readSize ("num_filters_in") : r.in;
    if (r.in % channels != 0)
        r.fail ("takes " + juce::String (r.in) + " inputs, which do not divide into " + juce::String (channels) +
                " filters");

    const auto epsilon = r.readFloat ("epsilon", 0.001f);
    const auto n = r.numTensors();
    if (n != 2 && n != 4)
        r.fail ("weights must hold gamma, beta, mean and variance, or mean and variance");

    auto b = std::make_unique<BatchNorm> (r.in, channels, twoD);
    // Four tensors are gamma, beta, mean and variance, so the mean is entry 2. With two tensors
    // the mean is entry 0, and gamma 1 and beta 0 leave just the normalisation.
    const auto offset = n == 4 ? (size_t) 2 : (size_t) 0;
    const auto& mean = r.tensor (offset, { channels }, "mean");
    const auto& variance = r.tensor (offset + 1, { channels }, "variance");

    for (int c = 0; c < channels; ++c)
    {
        const auto var = variance[(size_t) c].get<float>();
        // setChannel divides by the square root of this sum, so zero and negative sums are refused
        // before it is called.
        if (!(var + epsilon > 0.0f))
            r.fail ("variance plus epsilon must be above 0");

        const auto gamma = n == 4 ? r.tensor (0, { channels }, "gamma")[(size_t) c].get<float>() : 1.0f;
        const auto beta = n == 4 ? r.tensor (1, { channels }, "beta")[(size_t) c].get<float>() : 0.0f;
        b->setChannel (c, gamma, beta, mean[(size_t) c].get<float>(), var, epsilon);
    }
    return b;
}

} // namespace

std::unique_ptr<LayerStack> readTensorFlowModel (const json& document)
{
    if (!document.is_object())
        throw ModelError ("The model is not an object");

    // As with a layer's shape, the last entry is the number of values per frame; it sets the input
    // size of the first layer.
    auto shape = document.find ("in_shape");
    if (shape == document.end() || !shape->is_array() || shape->empty() || !shape->back().is_number_integer() ||
        shape->back().get<long long>() < 1 || shape->back().get<long long>() > maxLayerSize)
        throw ModelError ("The model needs an \"in_shape\" whose last entry is a whole number from 1 to " +
                          juce::String (maxLayerSize));

    auto layers = document.find ("layers");
    if (layers == document.end() || !layers->is_array() || layers->empty())
        throw ModelError ("The model needs a \"layers\" array with at least one layer");

    auto stack = std::make_unique<LayerStack> (shape->back().get<int>());
    int index = 0;

    for (const auto& l : *layers)
    {
        // The index is the position in the document, counted from 0, so activation layers added
        // below do not shift the numbers in error messages. The stack's current output size
        // becomes the reader's input size, so a kernel that does not fit the layer before it fails
        // its shape check.
        LayerReader r (l, index++, stack->getOutputSize());
        const auto t = r.type;
        std::unique_ptr<Layer> layer;
        auto hasActivation = false;

        // The more specific types are tried first. The last match takes an activation's own name
        // as the type, so "relu" works as well as "activation" with a separate name.
        if (t == "dense" || t == "time-distributed-dense")
            layer = readDense (r), hasActivation = true;
        else if (t == "conv1d")
            layer = readConv1D (r), hasActivation = true;
        else if (t == "conv2d")
            layer = readConv2D (r), hasActivation = true;
        else if (t == "gru")
            layer = readGRU (r);
        else if (t == "lstm")
            layer = readLSTM (r);
        else if (t == "prelu")
            layer = readPReLU (r);
        else if (t == "batchnorm")
            layer = readBatchNorm (r, false);
        else if (t == "batchnorm2d")
            layer = readBatchNorm (r, true);
        else if (t == "activation")
            layer = makeActivation (r, r.readString ("activation"), r.in);
        else if (Activation a; activationFromName (t, a))
            layer = makeActivation (r, t.toStdString(), r.in);
        else
            r.fail ("unsupported layer type");

        // Added before its activation is made, because getOutputSize() below must already report
        // this layer's size.
        stack->addLayer (std::move (layer));

        if (hasActivation)
        {
            const auto name = r.readOptionalString ("activation");
            // A missing, empty or "linear" activation leaves the values unchanged, so no layer is
            // added for it.
            if (!name.empty() && name != "linear")
                stack->addLayer (makeActivation (r, name, stack->getOutputSize()));
        }
    }

    return stack;
}

} // namespace vezu::nn
