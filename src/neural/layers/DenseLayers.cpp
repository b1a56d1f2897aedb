/*
 * Steps a frame through the layers whose output depends on the current input alone: a matrix
 * product, fixed activation functions, a per-unit leaky slope and a per-channel scale and offset.
 * Weights go in through the setters before the first step, and forward then only reads them.
 * Weight storage favours that step: a whole column of outputs is contiguous, and normalisation
 * statistics are folded into two numbers per channel at load time.
 */
#include "neural/layers/DenseLayers.h"

#include "runtime/math/FloatKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vezu::nn
{

Dense::Dense (int numInputs, int numOutputs)
    : Layer (numInputs, numOutputs), weights ((size_t) (numInputs * numOutputs), 0.0f), bias ((size_t) numOutputs, 0.0f)
{
}

void Dense::forward (const float* input, float* output) noexcept
{
    // Input-major weights: each input scales one contiguous column of outputs.
    const auto n = getOutputSize();
    // The bias is the starting value because the loop below adds each input's share to what output
    // already holds.
    juce::FloatVectorOperations::copy (output, bias.data(), n);

    for (int c = 0; c < getInputSize(); ++c)
        juce::FloatVectorOperations::addWithMultiply (output, weights.data() + (size_t) (c * n), input[c], n);
}

void Dense::setWeight (int row, int column, float value) noexcept
{
    // With 3 outputs, row 2 of column 1 lands at 1 × 3 + 2 = 5. The getter uses the same formula,
    // and forward relies on this order.
    weights[(size_t) (column * getOutputSize() + row)] = value;
}

void Dense::setBias (int row, float value) noexcept
{
    bias[(size_t) row] = value;
}

float Dense::getWeight (int row, int column) const noexcept
{
    return weights[(size_t) (column * getOutputSize() + row)];
}

float Dense::getBias (int row) const noexcept
{
    return bias[(size_t) row];
}

bool activationFromName (const juce::String& name, Activation& result) noexcept
{
    static const std::pair<const char*, Activation> names[] = { { "tanh", Activation::tanh },
                                                                { "relu", Activation::relu },
                                                                { "sigmoid", Activation::sigmoid },
                                                                { "softmax", Activation::softmax },
                                                                { "elu", Activation::elu } };
    for (const auto& [n, a] : names)
    {
        // Case is ignored, so "ReLU" matches "relu". Without a match, result stays untouched, so
        // callers must test the return value before using it.
        if (name.equalsIgnoreCase (n))
        {
            result = a;
            return true;
        }
    }

    return false;
}

ActivationLayer::ActivationLayer (Activation t, int size, float eluAlpha)
    : Layer (size, size), type (t), alpha (eluAlpha)
{
}

juce::String ActivationLayer::getName() const
{
    switch (type)
    {
    case Activation::tanh:
        return "tanh";
    case Activation::relu:
        return "relu";
    case Activation::sigmoid:
        return "sigmoid";
    case Activation::softmax:
        return "softmax";
    case Activation::elu:
        return "elu";
    }

    return {};
}

void ActivationLayer::forward (const float* input, float* output) noexcept
{
    const auto n = getInputSize();

    switch (type)
    {
    case Activation::tanh:
        if (output != input)
            std::copy (input, input + n, output);
        // This kernel works in place on output, which is why the input is copied there first.
        FloatKernels::tanh (output, n);
        break;
    case Activation::relu:
        for (int i = 0; i < n; ++i)
            output[i] = input[i] > 0.0f ? input[i] : 0.0f;
        break;
    case Activation::sigmoid:
        for (int i = 0; i < n; ++i)
            output[i] = 1.0f / (1.0f + std::exp (-input[i]));
        break;
    case Activation::elu:
        for (int i = 0; i < n; ++i)
            output[i] = input[i] > 0.0f ? input[i] : alpha * (std::exp (input[i]) - 1.0f);
        break;
    case Activation::softmax:
    {
        // Shifted by the largest value so that exp never overflows.
        float largest = input[0];
        for (int i = 1; i < n; ++i)
            largest = juce::jmax (largest, input[i]);

        // The largest input contributes exp(0) = 1, so for finite inputs the sum is at least 1 and
        // the division is defined. Inputs 1000 and 1000 become 1 and 1, then 0.5 each.
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += (output[i] = std::exp (input[i] - largest));

        for (int i = 0; i < n; ++i)
            output[i] /= sum;
        break;
    }
    }
}

PReLU::PReLU (int size) : Layer (size, size), alpha ((size_t) size, 0.0f) {}

void PReLU::forward (const float* input, float* output) noexcept
{
    // Alphas start at 0, so a unit acts as a plain ReLU until setAlpha is called.
    for (int i = 0; i < getInputSize(); ++i)
        output[i] = input[i] >= 0.0f ? input[i] : alpha[(size_t) i] * input[i];
}

BatchNorm::BatchNorm (int size, int numChannels, bool isTwoDimensional)
    : Layer (size, size), channels (numChannels), twoD (isTwoDimensional), scale ((size_t) numChannels, 1.0f),
      offset ((size_t) numChannels, 0.0f)
{
    jassert (numChannels > 0 && size % numChannels == 0);
}

void BatchNorm::forward (const float* input, float* output) noexcept
{
    for (int i = 0; i < getInputSize(); ++i)
    {
        // With 2 channels, values 0, 2, 4 use channel 0 and values 1, 3, 5 use channel 1.
        const auto c = (size_t) (i % channels);
        output[i] = input[i] * scale[c] + offset[c];
    }
}

void BatchNorm::setChannel (int channel, float gamma, float beta, float mean, float variance, float epsilon) noexcept
{
    // Expands gamma × (x − mean) / sqrt(variance + epsilon) + beta into x × s + offset. With gamma
    // 2, beta 1, mean 3, variance 4 and epsilon 0, s is 1 and the offset −2, so x = 5 gives 3
    // either way. The sum under the root must be above 0.
    const auto s = gamma / std::sqrt (variance + epsilon);
    scale[(size_t) channel] = s;
    offset[(size_t) channel] = beta - mean * s;
}

} // namespace vezu::nn
