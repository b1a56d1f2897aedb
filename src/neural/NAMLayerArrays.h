// The fixed-size computation of the audio network model: layer arrays of dilated causal 1-D
// convolutions (kernel 3) with residual connections and a summed head path, one sample at a
// time. Every size is a template parameter and every weight and history lives inline, so a
// step touches no heap memory. Weights are stored input-major ([tap][input][output] for the
// convolutions), so that each input value scales one contiguous run of outputs and the
// inner loops run lane by lane over the outputs.
#pragma once

#include <tuple>
#include <utility>

namespace vezu::nam
{

/** u / sqrt(1 + u²) with u = z × (1 + 0.18342824 z²): within about 0.0036 of tanh. */
float fastTanh (float z) noexcept;

/** fastTanh of n values in place (n a multiple of 4). */
void fastTanh (float* values, int n) noexcept;

/** A read cursor over the numbers of a weight set. */
using Cursor = const float*;

template <int NumInputs, int NumOutputs, bool HasBias> struct Projection
{
    void setWeights (Cursor& c) noexcept
    {
        for (int o = 0; o < NumOutputs; ++o)
            for (int i = 0; i < NumInputs; ++i)
                weights[i][o] = *c++;

        if constexpr (HasBias)
            for (int o = 0; o < NumOutputs; ++o)
                bias[o] = *c++;
    }

    void process (const float* input) noexcept
    {
        // A local sum: the compiler knows it overlaps nothing and keeps it in vector registers.
        float sum[NumOutputs];

        for (int o = 0; o < NumOutputs; ++o)
            sum[o] = bias[o];

        for (int i = 0; i < NumInputs; ++i)
        {
            const auto x = input[i];
            for (int o = 0; o < NumOutputs; ++o)
                sum[o] += weights[i][o] * x;
        }

        for (int o = 0; o < NumOutputs; ++o)
            output[o] = sum[o];
    }

    alignas (32) float weights[NumInputs][NumOutputs] = {};
    alignas (32) float bias[NumOutputs] = {};
    alignas (32) float output[NumOutputs] = {};
};

template <int Channels, int Dilation> struct DilatedConvolution
{
    static constexpr int historyLength = 2 * Dilation + 1;

    /** For each output, for each input, three numbers oldest tap first. */
    void setWeights (Cursor& c) noexcept
    {
        for (int o = 0; o < Channels; ++o)
            for (int i = 0; i < Channels; ++i)
                for (int k = 0; k < 3; ++k)
                    weights[2 - k][i][o] = *c++;

        for (int o = 0; o < Channels; ++o)
            bias[o] = *c++;
    }

    void resetState() noexcept
    {
        for (auto& frame : history)
            for (auto& v : frame)
                v = 0.0f;
        writePos = 0;
    }

    /** Stores the frame; output = bias + Σ taps t of weights[t] × (input t × Dilation back). */
    void process (const float* input) noexcept
    {
        for (int i = 0; i < Channels; ++i)
            history[writePos][i] = input[i];

        const float* frames[3] = { history[writePos], history[(writePos + Dilation + 1) % historyLength],
                                   history[(writePos + 1) % historyLength] };

        float sum[Channels];

        for (int o = 0; o < Channels; ++o)
            sum[o] = bias[o];

        for (int t = 0; t < 3; ++t)
        {
            for (int i = 0; i < Channels; ++i)
            {
                const auto x = frames[t][i];
                for (int o = 0; o < Channels; ++o)
                    sum[o] += weights[t][i][o] * x;
            }
        }

        for (int o = 0; o < Channels; ++o)
            output[o] = sum[o];

        writePos = writePos == 2 * Dilation ? 0 : writePos + 1;
    }

    alignas (32) float weights[3][Channels][Channels] = {};
    alignas (32) float bias[Channels] = {};
    alignas (32) float history[historyLength][Channels] = {};
    alignas (32) float output[Channels] = {};
    int writePos = 0;
};

template <int Channels, int Dilation> struct Layer
{
    void setWeights (Cursor& c) noexcept
    {
        resetState();
        convolution.setWeights (c);
        condition.setWeights (c);
        residual.setWeights (c);
    }

    void resetState() noexcept { convolution.resetState(); }

    void process (const float* input, float conditionValue, float* headSum) noexcept
    {
        convolution.process (input);

        for (int o = 0; o < Channels; ++o)
            activation[o] = convolution.output[o] + condition.weights[0][o] * conditionValue;

        fastTanh (activation, Channels);

        for (int o = 0; o < Channels; ++o)
            headSum[o] += activation[o];

        residual.process (activation);

        for (int o = 0; o < Channels; ++o)
            output[o] = input[o] + residual.output[o];
    }

    DilatedConvolution<Channels, Dilation> convolution;
    Projection<1, Channels, false> condition;
    Projection<Channels, Channels, true> residual;
    alignas (32) float activation[Channels] = {};
    alignas (32) float output[Channels] = {};
};

template <int InputSize, int Channels, int HeadSize, bool HasHeadBias> struct LayerArray
{
    static constexpr int numLayers = 10;

    void setWeights (Cursor& c) noexcept
    {
        inputProjection.setWeights (c);
        std::apply ([&c] (auto&... l) { (l.setWeights (c), ...); }, layers);
        headProjection.setWeights (c);
    }

    void resetState() noexcept
    {
        std::apply ([] (auto&... l) { (l.resetState(), ...); }, layers);
    }

    /** headSum (Channels values) is added to; afterwards getLayerOutput() and
        headProjection.output hold this sample's results. */
    void process (const float* input, const float* conditionValue, float* headSum) noexcept
    {
        inputProjection.process (input);
        const float* x = inputProjection.output;
        std::apply ([&] (auto&... l) { ((l.process (x, *conditionValue, headSum), x = l.output), ...); }, layers);
        headProjection.process (headSum);
    }

    const float* getLayerOutput() const noexcept { return std::get<numLayers - 1> (layers).output; }
    const float* getHeadOutput() const noexcept { return headProjection.output; }

    Projection<InputSize, Channels, false> inputProjection;
    std::tuple<Layer<Channels, 1>, Layer<Channels, 2>, Layer<Channels, 4>, Layer<Channels, 8>, Layer<Channels, 16>,
               Layer<Channels, 32>, Layer<Channels, 64>, Layer<Channels, 128>, Layer<Channels, 256>,
               Layer<Channels, 512>>
        layers;
    Projection<Channels, HeadSize, HasHeadBias> headProjection;
};

/** The two arrays and their wiring: the second takes the first's layer output as input and
    its head output as its head sum. */
struct Network
{
    using First = LayerArray<1, 16, 8, false>;
    using Second = LayerArray<16, 8, 1, true>;

    static constexpr int numFirstWeights = 16 + 10 * (16 * 16 * 3 + 16 + 16 + 16 * 16 + 16) + 8 * 16;
    static constexpr int numSecondWeights = 8 * 16 + 10 * (8 * 8 * 3 + 8 + 8 + 8 * 8 + 8) + 8 + 1;

    /** The head output of the second array for one sample (before the output gain). */
    float step (float sample) noexcept
    {
        for (auto& v : headSum)
            v = 0.0f;

        first.process (&sample, &sample, headSum);

        // The second array adds its activations onto the first's head output.
        for (int i = 0; i < 8; ++i)
            secondHeadSum[i] = first.getHeadOutput()[i];

        second.process (first.getLayerOutput(), &sample, secondHeadSum);
        return second.getHeadOutput()[0];
    }

    void resetState() noexcept
    {
        first.resetState();
        second.resetState();
    }

    First first;
    Second second;
    alignas (32) float headSum[16] = {};
    alignas (32) float secondHeadSum[8] = {};
};

} // namespace vezu::nam
