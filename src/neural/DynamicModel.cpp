/*
 * Builds a neural network at run time from a list of layer descriptions, fills it with weights
 * from JSON text and runs it. The constructor parses and checks the descriptions, then builds a
 * stack with one layer per description in the same order, so an index means the same layer in
 * both. Weights come afterwards through loadWeights, which finds a layer's numbers by its name.
 * Descriptions can also be derived from the text PyTorch prints for a module, in the form the
 * constructor takes. Bad descriptions throw nn::ModelError; unusable weights give a failed Result
 * or the JSON library's exception.
 */
#include "neural/DynamicModel.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/TextReaders.h"

#include "neural/layers/DenseLayers.h"
#include "neural/layers/TensorFlowReader.h"

#include <algorithm>

namespace vezu
{
namespace
{
const juce::Identifier linearId ("Linear"), tanhId ("Tanh"), reluId ("ReLU"), sigmoidId ("Sigmoid"),
    sequentialId ("Sequential");

// JUCE asserts when an Identifier is made from an empty string, so an empty type becomes the null
// Identifier, which matches no known layer type.
juce::Identifier toIdentifier (const juce::String& s)
{
    return s.isEmpty() ? juce::Identifier() : juce::Identifier (s);
}

/** A layer size from a description; anything out of range (a huge or broken number) becomes a
    size that the model refuses, never an undefined conversion. */
int readSize (double value)
{
    // Written as a negated range test so that NaN, which fails every comparison, lands here too
    // and gives -1. For example -3 also gives -1, and 1e12 gives maxLayerSize + 1; the constructor
    // refuses both results.
    if (!(value >= 0.0 && value <= (double) nn::maxLayerSize))
        return value > 0.0 ? nn::maxLayerSize + 1 : -1;
    return (int) value;
}

juce::String describe (const DynamicModel::LayerDescription& d, size_t index)
{
    return "Layer " + juce::String ((int) index) + " (" + (d.name.isEmpty() ? d.type.toString() : d.name) + ")";
}

/** Reads a weight matrix (or, with columns 0, a bias vector) with the library's own errors for
    a value of the wrong kind; fails only where fewer numbers than the layer reads are there, or
    where a number is too large to be held as a float (undefined to convert). */
juce::Result readMatrix (const nlohmann::json& v, int rows, int columns, const juce::String& key,
                         std::vector<std::vector<double>>& result)
{
    // A bias is wrapped as a single row, so the checks below and the caller handle both shapes
    // alike. For a layer with 3 inputs and 2 outputs the weights need 2 rows of 3, the bias 1 row
    // of 2.
    if (columns > 0)
        result = v.get<std::vector<std::vector<double>>>();
    else
        result = { v.get<std::vector<double>>() };

    const auto shape =
        columns > 0 ? "[" + juce::String (rows) + ", " + juce::String (columns) + "]" : "[" + juce::String (rows) + "]";
    const auto tooSmall = juce::Result::fail ("\"" + key + "\" must have the shape " + shape);

    // Only the rows and columns the layer reads count; longer ones keep their tails unread.
    const auto numRows = columns > 0 ? rows : 1, numColumns = columns > 0 ? columns : rows;

    if ((int) result.size() < numRows)
        return tooSmall;

    for (int r = 0; r < numRows; ++r)
    {
        const auto& row = result[(size_t) r];

        if ((int) row.size() < numColumns)
            return tooSmall;

        // Only the numbers that will be converted are tested, since the caller casts exactly these
        // from double to float.
        for (int c = 0; c < numColumns; ++c)
            if (!nn::fitsFloat (row[(size_t) c]))
                return juce::Result::fail ("\"" + key + "\" holds a number a float cannot hold");
    }

    return juce::Result::ok();
}
} // namespace

// Writes the same keys that parseLayerDescriptions reads, so the result can be passed back to the
// constructor. The returned var holds the reference that keeps the object alive.
juce::var DynamicModel::LayerDescription::toVar() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("type", type.toString());
    o->setProperty ("name", name);
    o->setProperty ("inputs", inputs);
    o->setProperty ("outputs", outputs);
    o->setProperty ("isActivation", isActivation);
    return juce::var (o);
}

std::unique_ptr<nn::Layer> DynamicModel::LayerDescription::createLayer() const
{
    if (type == linearId)
        return std::make_unique<nn::Dense> (inputs, outputs);
    if (type == tanhId)
        return std::make_unique<nn::ActivationLayer> (nn::Activation::tanh, inputs);
    if (type == reluId)
        return std::make_unique<nn::ActivationLayer> (nn::Activation::relu, inputs);
    if (type == sigmoidId)
        return std::make_unique<nn::ActivationLayer> (nn::Activation::sigmoid, inputs);

    throw nn::ModelError ("Can't create layer with ID " + type.toString());
}

// Throws nn::ModelError on the first description that cannot be built, so a constructed model has
// a complete stack. Keeping a deep copy of the descriptions lets clone() build from them even if
// the caller changes its own var later.
DynamicModel::DynamicModel (const juce::var& layerDescriptions)
    : descriptions (parseLayerDescriptions (layerDescriptions)), source (layerDescriptions.clone())
{
    if (descriptions.empty())
        throw nn::ModelError ("The model has no layers");

    numInputs = descriptions.front().inputs;
    numOutputs = descriptions.back().outputs;

    // Sizes are checked before anything is made: a layer reads as many values as the one before
    // it gives, and a step must never read or write past a buffer.
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        const auto& d = descriptions[i];

        if (d.type != linearId && d.type != tanhId && d.type != reluId && d.type != sigmoidId)
            throw nn::ModelError ("Can't create layer with ID " + d.type.toString());

        // The product is taken in long long because two sizes that each pass the limit could still
        // overflow an int when multiplied.
        if (d.inputs < 1 || d.outputs < 1 || d.inputs > nn::maxLayerSize || d.outputs > nn::maxLayerSize ||
            (long long) d.inputs * d.outputs > nn::maxLayerFloats)
            throw nn::ModelError (describe (d, i) + " needs sizes from 1 to " + juce::String (nn::maxLayerSize));

        if (i > 0 && d.inputs != descriptions[i - 1].outputs)
            throw nn::ModelError (describe (d, i) + " takes " + juce::String (d.inputs) +
                                  " inputs but the layer before gives " + juce::String (descriptions[i - 1].outputs));

        // An activation layer is created from its input count alone, so a differing output count
        // would give the next layer a false size.
        if (d.type != linearId && d.outputs != d.inputs)
            throw nn::ModelError (describe (d, i) + " must give as many outputs as it takes");
    }

    buildLayerStack();
}

// Layers are added in description order; loadLayerWeights relies on this when it fetches layer i
// for description i.
void DynamicModel::buildLayerStack()
{
    stack = std::make_unique<nn::LayerStack> (numInputs);

    for (const auto& d : descriptions)
        stack->addLayer (d.createLayer());
}

void DynamicModel::reset() noexcept
{
    stack->reset();
}

// Reads numInputs floats and writes numOutputs floats, the sizes of the first and last
// description; the caller's buffers must hold that many.
void DynamicModel::process (const float* input, float* output) noexcept
{
    const auto* result = stack->forward (input);
    std::copy (result, result + numOutputs, output);
}

// Builds a fresh model from the kept descriptions and fills it from the kept JSON, so the layers
// are not shared. The caller owns the returned pointer.
NeuralNetwork::ModelBase* DynamicModel::clone() const
{
    auto copy = std::make_unique<DynamicModel> (source);
    copy->weights = weights;

    // The clone's load result is not wanted; weights never loaded (null) raise here too.
    try
    {
        copy->loadLayerWeights();
    }
    catch (const std::exception&)
    {
    }

    return copy.release();
}

// Malformed JSON throws out of the parse before the assignment, leaving the previously kept
// weights in place. The parsed document is kept because clone() loads from it again.
juce::Result DynamicModel::loadWeights (const juce::String& jsonText)
{
    weights = nlohmann::json::parse (jsonText.toStdString());
    return loadLayerWeights();
}

juce::Result DynamicModel::loadLayerWeights()
{
    std::vector<std::vector<double>> w, b;

    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        const auto& d = descriptions[i];

        // The flag decides what is skipped, not the type: a Tanh entry without it ends the load
        // with the failure below.
        if (d.isActivation)
            continue;

        if (d.type != linearId)
            return juce::Result::fail ("Unknown type " + d.type.toString());

        // A missing key, or weights that are no object, raise the library's own error.
        const auto weightKey = d.name + ".weight", biasKey = d.name + ".bias";
        // Weight rows stand for outputs and columns for inputs, so the shape is outputs by inputs.
        // A layer named "layers.0" reads "layers.0.weight" and "layers.0.bias".
        auto ok = readMatrix (weights.at (weightKey.toStdString()), d.outputs, d.inputs, weightKey, w);
        if (ok.failed())
            return ok;

        if ((ok = readMatrix (weights.at (biasKey.toStdString()), d.outputs, 0, biasKey, b)).failed())
            return ok;

        auto* dense = dynamic_cast<nn::Dense*> (stack->getLayer ((int) i));
        jassert (dense != nullptr);

        // Reached only once both the matrix and the bias of this layer have passed, so a layer is
        // never left half written by a failed check.
        for (int r = 0; r < d.outputs; ++r)
        {
            for (int c = 0; c < d.inputs; ++c)
                dense->setWeight (r, c, (float) w[(size_t) r][(size_t) c]);

            dense->setBias (r, (float) b[0][(size_t) r]);
        }
    }

    return juce::Result::ok();
}

// Anything but an array gives an empty list, which the constructor refuses. A missing size reads
// as 0 and is refused there as well.
std::vector<DynamicModel::LayerDescription> DynamicModel::parseLayerDescriptions (const juce::var& array)
{
    std::vector<LayerDescription> result;

    if (auto* a = array.getArray())
    {
        for (const auto& e : *a)
        {
            LayerDescription d;
            d.type = toIdentifier (e["type"].toString());
            d.name = e["name"].toString();

            d.inputs = readSize ((double) e["inputs"]);
            d.outputs = readSize ((double) e["outputs"]);
            d.isActivation = (bool) e["isActivation"];
            result.push_back (d);
        }
    }

    return result;
}

// Reads lines such as "(0): Linear(in_features=4, out_features=8, bias=True)" and skips those that
// do not start with a bracket, such as the outer module's heading. Names inside a Sequential get
// its name in front: "0" within "layers" becomes "layers.0", matching the weight keys.
std::vector<DynamicModel::LayerDescription> DynamicModel::parsePytorchLayerText (const juce::String& text)
{
    std::vector<LayerDescription> records;
    juce::String prefix;

    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.trim();

        if (line.startsWithChar (')'))
        {
            prefix = {};
            continue;
        }

        if (!line.startsWithChar ('('))
            continue;

        // The part before the colon holds the bracketed name, the part after it the type and
        // arguments. Without a colon the second token is an empty string, which leaves the type
        // null.
        auto tokens = juce::StringArray::fromTokens (line, ":", "");
        LayerDescription d;
        d.name = (prefix.isNotEmpty() ? prefix + "." : juce::String()) + tokens[0].removeCharacters ("()");

        const auto second = tokens[1];
        d.type = toIdentifier (second.upToFirstOccurrenceOf ("(", false, false).trim());

        auto args = second.fromFirstOccurrenceOf ("(", false, false);
        if (args.containsChar (')'))
            args = args.upToLastOccurrenceOf (")", false, false);

        for (auto part : juce::StringArray::fromTokens (args.trim(), ",", ""))
        {
            auto pieces = juce::StringArray::fromTokens (part.trim(), "=", "");
            if (pieces[0].trim() == "in_features")
                d.inputs = readSize (readDoubleValue (pieces[1].trim()));
            else if (pieces[0].trim() == "out_features")
                d.outputs = readSize (readDoubleValue (pieces[1].trim()));
        }

        // The name already includes any outer prefix, so it replaces the prefix rather than being
        // appended to it.
        if (d.type == sequentialId)
            prefix = d.name;

        records.push_back (d);
    }

    // Containers go before the sizes are filled in, so that an activation takes its size from a
    // real layer and not from a Sequential entry.
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [] (const LayerDescription& d) { return d.type == sequentialId; }),
                   records.end());

    // Activations print no sizes: they take the size of the layer before them.
    for (size_t i = 1; i < records.size(); ++i)
    {
        // Going forward lets sizes pass through several activations: after a Linear from 4 to 8, a
        // Tanh and a following ReLU both get 8 and 8. Any other type printed without sizes is
        // marked too, but the constructor refuses its type.
        if (records[i].inputs == 0)
        {
            records[i].isActivation = true;
            records[i].inputs = records[i].outputs = records[i - 1].outputs;
        }
    }

    return records;
}

juce::var DynamicModel::createModelJSONFromText (const juce::String& text)
{
    juce::Array<juce::var> result;

    for (const auto& d : parsePytorchLayerText (text))
        result.add (d.toVar());

    return result;
}

juce::var DynamicModel::createModelJSONFromTextFile (const juce::File& file)
{
    juce::String text;

    // An unsuccessful read returns a void var, which the constructor treats as a model without
    // layers.
    if (BoundedFileRead::readText (file, text, maxModelTextBytes) != BoundedFileRead::Outcome::read)
        return {};

    return createModelJSONFromText (text);
}

} // namespace vezu
