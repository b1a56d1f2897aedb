// A layer stack described, weights included, by one TensorFlow JSON model document. Structure
// and weights arrive together, so the model refuses separate weight loading.
#pragma once

#include "neural/NeuralNetwork.h"
#include "neural/layers/Layer.h"

#include <nlohmann/json.hpp>

namespace vezu
{

class TensorFlowModel final : public NeuralNetwork::ModelBase
{
public:
    /** Throws nn::ModelError for a document that cannot be built, or the JSON library's error. */
    explicit TensorFlowModel (const juce::var& document);
    explicit TensorFlowModel (const nlohmann::json& document);

    void reset() noexcept override;
    void process (const float* input, float* output) noexcept override;
    int getNumInputs() const noexcept override { return numInputs; }
    int getNumOutputs() const noexcept override { return numOutputs; }
    ModelBase* clone() const override { return new TensorFlowModel (document); }
    juce::Result loadWeights (const juce::String&) override;

    const nn::LayerStack& getLayerStack() const noexcept { return *stack; }

private:
    void buildStack();

    int numInputs = 0, numOutputs = 0;
    std::unique_ptr<nn::LayerStack> stack;
    nlohmann::json document;
};

} // namespace vezu
