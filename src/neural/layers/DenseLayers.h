// Layers without memory between frames: the fully connected layer, the activations, and the
// per-unit scalings (parametric ReLU, batch normalisation).
#pragma once

#include "neural/layers/Layer.h"

namespace vezu::nn
{

/** output = bias + weights × input, the weights one row per output. */
class Dense final : public Layer
{
public:
    Dense (int numInputs, int numOutputs);

    juce::String getName() const override { return "dense"; }
    void forward (const float* input, float* output) noexcept override;

    /** Loading thread: row r, column c is the weight from input c to output r. */
    void setWeight (int row, int column, float value) noexcept;
    void setBias (int row, float value) noexcept;
    float getWeight (int row, int column) const noexcept;
    float getBias (int row) const noexcept;

private:
    AlignedFloats weights, bias;
};

enum class Activation
{
    tanh,
    relu,
    sigmoid,
    softmax,
    elu
};

/** The activation for a model document's name ("tanh", "relu", "sigmoid", "softmax", "elu"). */
bool activationFromName (const juce::String& name, Activation& result) noexcept;

/** Applies one function to every unit (softmax to the frame as a whole). */
class ActivationLayer final : public Layer
{
public:
    ActivationLayer (Activation type, int size, float eluAlpha = 1.0f);

    juce::String getName() const override;
    void forward (const float* input, float* output) noexcept override;

    Activation getType() const noexcept { return type; }

private:
    const Activation type;
    const float alpha;
};

/** max(0, x) + alpha × min(0, x), one alpha per unit. */
class PReLU final : public Layer
{
public:
    explicit PReLU (int size);

    juce::String getName() const override { return "prelu"; }
    void forward (const float* input, float* output) noexcept override;
    void setAlpha (int unit, float value) noexcept { alpha[(size_t) unit] = value; }

private:
    AlignedFloats alpha;
};

/** Batch normalisation with frozen statistics. A frame of numChannels values is one channel per
    unit; a 2-D frame (features × channels, channel fastest) shares each channel's numbers
    over its features. */
class BatchNorm final : public Layer
{
public:
    BatchNorm (int size, int numChannels, bool isTwoDimensional);

    juce::String getName() const override { return twoD ? "batchnorm2d" : "batchnorm"; }
    void forward (const float* input, float* output) noexcept override;

    /** Loading thread: gamma × (x − mean) / sqrt(variance + epsilon) + beta. */
    void setChannel (int channel, float gamma, float beta, float mean, float variance, float epsilon) noexcept;

private:
    const int channels;
    const bool twoD;
    AlignedFloats scale, offset;
};

} // namespace vezu::nn
