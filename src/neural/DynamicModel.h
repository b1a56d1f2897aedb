// A stack of fully connected layers and activations assembled at run time from layer
// descriptions, with weights named as in a PyTorch state dictionary (layer name, ".", "weight"
// or "bias"). Also reads the text PyTorch prints for a module into such descriptions.
#pragma once

#include "neural/NeuralNetwork.h"
#include "neural/layers/Layer.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace vezu
{

class DynamicModel final : public NeuralNetwork::ModelBase
{
public:
    struct LayerDescription
    {
        /** An object with "type", "name", "inputs", "outputs" and "isActivation", in that order. */
        juce::var toVar() const;

        /** The layer for "Linear", "Tanh", "ReLU" or "Sigmoid"; throws ModelError for others. */
        std::unique_ptr<nn::Layer> createLayer() const;

        juce::Identifier type;
        juce::String name;
        int inputs = 0;
        int outputs = 0;
        bool isActivation = false;
    };

    /** Throws nn::ModelError when a layer type is unknown or the sizes do not chain. */
    explicit DynamicModel (const juce::var& layerDescriptions);

    void reset() noexcept override;
    void process (const float* input, float* output) noexcept override;
    int getNumInputs() const noexcept override { return numInputs; }
    int getNumOutputs() const noexcept override { return numOutputs; }
    ModelBase* clone() const override;

    /** Keeps the parsed document and loads every dense layer from it. Text that is not JSON
        throws the JSON library's parse error. */
    juce::Result loadWeights (const juce::String& jsonText) override;

    const nn::LayerStack& getLayerStack() const noexcept { return *stack; }
    const std::vector<LayerDescription>& getDescriptions() const noexcept { return descriptions; }

    /** One record per element of the array; missing properties read as empty, 0 or false. */
    static std::vector<LayerDescription> parseLayerDescriptions (const juce::var& array);

    /** The records of a module listing such as "(0): Linear(in_features=1, out_features=8)". */
    static std::vector<LayerDescription> parsePytorchLayerText (const juce::String& text);

    /** The description array of a module listing, or of a text file holding one. */
    static juce::var createModelJSONFromText (const juce::String& text);
    /** Void for a file that can't be read or is larger than maxModelTextBytes. */
    static juce::var createModelJSONFromTextFile (const juce::File& file);

    /** A model's layer listing is a page of text; a larger file is no listing. */
    static constexpr juce::int64 maxModelTextBytes = (juce::int64) 16 << 20;

private:
    /** One layer per checked description, each with its own zeroed output. */
    void buildLayerStack();
    juce::Result loadLayerWeights();

    nlohmann::json weights;
    std::vector<LayerDescription> descriptions;
    std::unique_ptr<nn::LayerStack> stack;
    int numInputs = 0, numOutputs = 0;
    juce::var source;
};

} // namespace vezu
