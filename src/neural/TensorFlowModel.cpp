/*
 * Builds a layer stack from a TensorFlow JSON document and runs it one step at a time. Both
 * constructors keep the document, because clone() builds the next instance from it, weights
 * included.
 */
#include "neural/TensorFlowModel.h"

#include "neural/layers/TensorFlowReader.h"

namespace vezu
{

// The var passes through text to reach the JSON library's type, with at most 15 decimal places per
// number.
TensorFlowModel::TensorFlowModel (const juce::var& d)
    : document (nlohmann::json::parse (juce::JSON::toString (d, false, 15).toStdString()))
{
    buildStack();
}

TensorFlowModel::TensorFlowModel (const nlohmann::json& d) : document (d)
{
    buildStack();
}

void TensorFlowModel::buildStack()
{
    stack = nn::readTensorFlowModel (document);
    numInputs = stack->getInputSize();
    numOutputs = stack->getOutputSize();
    stack->reset();
}

void TensorFlowModel::reset() noexcept
{
    stack->reset();
}

void TensorFlowModel::process (const float* input, float* output) noexcept
{
    const auto* result = stack->forward (input);
    std::copy (result, result + numOutputs, output);
}

juce::Result TensorFlowModel::loadWeights (const juce::String&)
{
    return juce::Result::fail ("Tensor Flow models will initialise their weights with the model JSON");
}

} // namespace vezu
