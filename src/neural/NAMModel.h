// The audio network model: one sample in, one sample out, through the fixed two-array network
// of NAMLayerArrays.h. Only the numbers come from the document: one flat "weights" array,
// consumed front to back (the first array's, the second array's, then the output gain).
#pragma once

#include "neural/NAMLayerArrays.h"
#include "neural/NeuralNetwork.h"

namespace vezu
{

class alignas (32) NAMModel final : public NeuralNetwork::ModelBase
{
public:
    // The layer-array types under the model's name.
    template <int NumInputs, int NumOutputs, bool HasBias>
    using Projection = nam::Projection<NumInputs, NumOutputs, HasBias>;
    template <int Channels, int Dilation> using DilatedConvolution = nam::DilatedConvolution<Channels, Dilation>;
    template <int Channels, int Dilation> using Layer = nam::Layer<Channels, Dilation>;
    template <int InputSize, int Channels, int HeadSize, bool HasHeadBias>
    using LayerArray = nam::LayerArray<InputSize, Channels, HeadSize, HasHeadBias>;
    using Network = nam::Network;

    static constexpr int numWeights = Network::numFirstWeights + Network::numSecondWeights + 1;
    static constexpr int numSilentSamples = 16384;

    /** Loads the document's weights; a document without usable weights leaves them at 0. Text
        that the document writes as invalid JSON throws the JSON library's parse error. */
    explicit NAMModel (const juce::var& namDocument);

    /** Brings every history to the network's response to silence (16384 silent steps). */
    void reset() noexcept override;

    /** Zeroes every history without the silent steps: cheap enough for the audio thread. */
    void clearState() noexcept override { network.resetState(); }

    void process (const float* input, float* output) noexcept override;
    int getNumInputs() const noexcept override { return 1; }
    int getNumOutputs() const noexcept override { return 1; }

    /** A model of the document this one was made from (not of weights loaded later). */
    ModelBase* clone() const override { return new NAMModel (modelJson); }

    /** All weights or none: a document without a "weights" array of at least numWeights
        numbers fails and changes nothing. Clears every history. */
    juce::Result loadWeights (const juce::String& jsonText) override;

    /** What loading the construction document's weights gave. */
    const juce::Result& getConstructionResult() const noexcept { return constructionResult; }

    float getOutputGain() const noexcept { return network.outputGain; }
    const Network& getNetwork() const noexcept { return network; }

private:
    Network network; // with the output gain that scales it
    juce::var modelJson;
    juce::Result constructionResult = juce::Result::ok();
};

} // namespace vezu
