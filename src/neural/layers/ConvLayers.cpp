/*
 * Computes one- and two-dimensional convolutions over time, one frame per call. Each layer keeps
 * its recent input frames in a ring buffer: forward() stores the new frame at writePos, sums
 * weighted taps reaching back from it, then advances. Weights start at zero and are filled in
 * through setWeight().
 */
#include "neural/layers/ConvLayers.h"

namespace vezu::nn
{

// The history spans the whole dilated kernel: 3 taps with dilation 2 need (3 - 1) * 2 + 1 = 5
// frames. Both sizes must be multiples of groups.
Conv1D::Conv1D (int numInputs, int numOutputs, int kernelSize, int d, int groups)
    : Layer (numInputs, numOutputs), kernel (kernelSize), dilation (d), numGroups (groups),
      inPerGroup (numInputs / groups), outPerGroup (numOutputs / groups), historyLength ((kernelSize - 1) * d + 1),
      weights ((size_t) (numOutputs * kernelSize * (numInputs / groups)), 0.0f), bias ((size_t) numOutputs, 0.0f),
      history ((size_t) (historyLength * numInputs), 0.0f)
{
    jassert (groups > 0 && numInputs % groups == 0 && numOutputs % groups == 0);
}

void Conv1D::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    writePos = 0;
}

void Conv1D::forward (const float* input, float* output) noexcept
{
    const auto n = getInputSize();
    // The input is not read after this copy, so output may share its address.
    std::copy (input, input + n, history.data() + (size_t) (writePos * n));

    for (int o = 0; o < getOutputSize(); ++o)
    {
        // With 4 inputs, 4 outputs and 2 groups, output 3 starts at input (3 / 2) * 2 = 2 and sees
        // inputs 2 and 3.
        const auto firstInput = (o / outPerGroup) * inPerGroup;
        float sum = bias[(size_t) o];

        for (int k = 0; k < kernel; ++k)
        {
            // The last tap reads the newest frame. For 3 taps, dilation 2 and writePos 1, the
            // slots are -3, -1 and 1, wrapped to 2, 4 and 1; no tap reaches back further than
            // historyLength - 1, so one addition is enough.
            auto slot = writePos - (kernel - 1 - k) * dilation;
            if (slot < 0)
                slot += historyLength;

            const auto* frame = history.data() + (size_t) (slot * n + firstInput);
            const auto* w = weights.data() + (size_t) ((o * kernel + k) * inPerGroup);

            for (int i = 0; i < inPerGroup; ++i)
                sum += w[i] * frame[i];
        }

        output[o] = sum;
    }

    // Advancing comes last, onto the oldest frame, which the next call overwrites.
    if (++writePos == historyLength)
        writePos = 0;
}

// The index must match the layout forward() reads: output, then tap, then input within the group.
// Nothing is range-checked.
void Conv1D::setWeight (int output, int tap, int input, float value) noexcept
{
    weights[(size_t) ((output * kernel + tap) * inPerGroup + input)] = value;
}

int Conv2D::getNumFeaturesOut (int numFeaturesIn, int kernelFeature, int stride, bool samePadding) noexcept
{
    // Rounds up: 5 features with stride 2 give 3. Without padding, a kernel of 3 gives (5 - 3) / 2
    // + 1 = 2.
    if (samePadding)
        return (numFeaturesIn + stride - 1) / stride;

    return juce::jmax (0, (numFeaturesIn - kernelFeature) / stride + 1);
}

// Half the padding goes below the first feature, rounded down: 4 features, kernel 3 and stride 2
// need 1 in total, so padLeft is 0.
Conv2D::Conv2D (int numFiltersIn, int numFeaturesIn, int numFiltersOut, int kt, int kf, int d, int s, bool same)
    : Layer (numFiltersIn * numFeaturesIn, numFiltersOut * getNumFeaturesOut (numFeaturesIn, kf, s, same)),
      filtersIn (numFiltersIn), featuresIn (numFeaturesIn), filtersOut (numFiltersOut), kernelTime (kt),
      kernelFeature (kf), dilation (d), stride (s), featuresOut (getNumFeaturesOut (numFeaturesIn, kf, s, same)),
      padLeft (same ? juce::jmax (0, (featuresOut - 1) * s + kf - numFeaturesIn) / 2 : 0),
      historyLength ((kt - 1) * d + 1), weights ((size_t) (kt * kf * numFiltersIn * numFiltersOut), 0.0f),
      bias ((size_t) numFiltersOut, 0.0f), history ((size_t) (historyLength * numFiltersIn * numFeaturesIn), 0.0f)
{
}

void Conv2D::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    writePos = 0;
}

void Conv2D::forward (const float* input, float* output) noexcept
{
    const auto n = getInputSize();
    std::copy (input, input + n, history.data() + (size_t) (writePos * n));

    for (int fo = 0; fo < featuresOut; ++fo)
    {
        for (int o = 0; o < filtersOut; ++o)
        {
            float sum = bias[(size_t) o];

            for (int kt = 0; kt < kernelTime; ++kt)
            {
                auto slot = writePos - (kernelTime - 1 - kt) * dilation;
                if (slot < 0)
                    slot += historyLength;

                const auto* frame = history.data() + (size_t) (slot * n);

                for (int kf = 0; kf < kernelFeature; ++kf)
                {
                    // Positions outside the input count as zeros, so skipping them applies the
                    // padding on both sides.
                    const auto f = fo * stride + kf - padLeft;
                    if (f < 0 || f >= featuresIn)
                        continue;

                    // Filters lie side by side within each feature, in the frame as in the output.
                    for (int c = 0; c < filtersIn; ++c)
                        sum += weights[(size_t) (((kt * kernelFeature + kf) * filtersIn + c) * filtersOut + o)] *
                               frame[f * filtersIn + c];
                }
            }

            output[fo * filtersOut + o] = sum;
        }
    }

    if (++writePos == historyLength)
        writePos = 0;
}

void Conv2D::setWeight (int timeTap, int featureTap, int filterIn, int filterOut, float value) noexcept
{
    weights[(size_t) (((timeTap * kernelFeature + featureTap) * filtersIn + filterIn) * filtersOut + filterOut)] =
        value;
}

} // namespace vezu::nn
