// Causal convolutions that run one frame at a time: each keeps a ring of the input frames its
// kernel reaches back to. Kernel index k of K acts on the input (K − 1 − k) × dilation frames
// back, so the last kernel tap reads the current frame (the Keras layout).
#pragma once

#include "neural/layers/Layer.h"

namespace vezu::nn
{

/** 1-D convolution over time: a frame is one value per channel. */
class Conv1D final : public Layer
{
public:
    Conv1D (int numInputs, int numOutputs, int kernelSize, int dilation, int groups);

    juce::String getName() const override { return "conv1d"; }
    void reset() noexcept override;
    void forward (const float* input, float* output) noexcept override;

    /** Loading thread: input is the channel within the output's group. */
    void setWeight (int output, int tap, int input, float value) noexcept;
    void setBias (int output, float value) noexcept { bias[(size_t) output] = value; }

    int getKernelSize() const noexcept { return kernel; }
    int getGroups() const noexcept { return numGroups; }

private:
    const int kernel, dilation, numGroups, inPerGroup, outPerGroup, historyLength;
    AlignedFloats weights, bias, history;
    int writePos = 0;
};

/** 2-D convolution: causal over time, and over a frame's features (feature-major frames, the
    filter index fastest) with a stride and "valid" or "same" padding. */
class Conv2D final : public Layer
{
public:
    Conv2D (int numFiltersIn, int numFeaturesIn, int numFiltersOut, int kernelTime, int kernelFeature, int dilation,
            int stride, bool samePadding);

    /** The features a frame has after the convolution. */
    static int getNumFeaturesOut (int numFeaturesIn, int kernelFeature, int stride, bool samePadding) noexcept;

    juce::String getName() const override { return "conv2d"; }
    void reset() noexcept override;
    void forward (const float* input, float* output) noexcept override;

    void setWeight (int timeTap, int featureTap, int filterIn, int filterOut, float value) noexcept;
    void setBias (int filterOut, float value) noexcept { bias[(size_t) filterOut] = value; }

private:
    const int filtersIn, featuresIn, filtersOut, kernelTime, kernelFeature, dilation, stride, featuresOut, padLeft,
        historyLength;
    AlignedFloats weights, bias, history;
    int writePos = 0;
};

} // namespace vezu::nn
