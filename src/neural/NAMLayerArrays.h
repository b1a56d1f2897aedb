// The fixed-size data of the audio network model: layer arrays of dilated causal 1-D
// convolutions (kernel 3) with residual connections and a summed head path. Every size is a
// template parameter and every weight and history lives inline, so a step touches no heap
// memory. Weights are stored input-major ([tap][input][output] for the convolutions), so that
// each input value scales one contiguous run of outputs. The per-sample computation is in
// NAMKernels.h.
#pragma once

namespace vezu::nam
{

/** u / sqrt(1 + u²) with u = z × (1 + 0.18342824 z²): within about 0.0036 of tanh. */
float fastTanh (float z) noexcept;

/** A read cursor over the numbers of a weight set. */
using Cursor = const float*;

template <int NumInputs, int NumOutputs, bool HasBias> struct Projection
{
    static constexpr int numInputs = NumInputs, numOutputs = NumOutputs;

    void setWeights (Cursor& c) noexcept
    {
        for (int o = 0; o < NumOutputs; ++o)
            for (int i = 0; i < NumInputs; ++i)
                weights[i][o] = *c++;

        if constexpr (HasBias)
            for (int o = 0; o < NumOutputs; ++o)
                bias[o] = *c++;
    }

    alignas (32) float weights[NumInputs][NumOutputs] = {};
    alignas (32) float bias[NumOutputs] = {};
    alignas (32) float output[NumOutputs] = {};
};

template <int Channels, int Dilation> struct DilatedConvolution
{
    static constexpr int channels = Channels, dilation = Dilation, historyLength = 2 * Dilation + 1;

    /** For each output, for each input, three numbers oldest tap first. Tap t acts on the
        input t × Dilation samples back. */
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

        for (auto& frame : taps)
            for (auto& v : frame)
                v = 0.0f;

        writePos = 0;
    }

    /** Stores the frame and computes the output frame (NAMKernels.h). */
    void process (const float* input) noexcept;

    alignas (32) float weights[3][Channels][Channels] = {};
    alignas (32) float bias[Channels] = {};
    alignas (32) float history[historyLength][Channels] = {};

    /** The three frames read for the current sample, in tap order; filled for dilations above
        1 (the dilation-1 convolution reads its history in place). */
    alignas (32) float taps[3][Channels] = {};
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

    /** One layer step: the result is the output frame; the activations add to headSum. */
    void process (const float* input, float condition, float* headSum) noexcept;

    DilatedConvolution<Channels, Dilation> convolution;
    Projection<1, Channels, false> condition;
    Projection<Channels, Channels, true> residual;
    alignas (32) float activation[Channels] = {};
    alignas (32) float output[Channels] = {};
};

/** Ten layers of dilations 1 ... 512 between an input and a head projection. */
template <int InputSize, int Channels, int HeadSize, bool HasHeadBias> struct LayerArray
{
    template <typename Function> void forEachLayer (Function&& f) noexcept
    {
        f (l1), f (l2), f (l4), f (l8), f (l16), f (l32), f (l64), f (l128), f (l256), f (l512);
    }

    void setWeights (Cursor& c) noexcept
    {
        inputProjection.setWeights (c);
        forEachLayer ([&c] (auto& l) { l.setWeights (c); });
        headProjection.setWeights (c);
    }

    void resetState() noexcept
    {
        forEachLayer ([] (auto& l) { l.resetState(); });
    }

    /** One sample: input has InputSize values, condition one, headSum Channels values and is
        added to. The layer output and the head output then hold the results. */
    void process (const float* input, const float* condition, float* headSum) noexcept;

    const float* getLayerOutput() const noexcept { return l512.output; }
    const float* getHeadOutput() const noexcept { return headProjection.output; }

    Projection<InputSize, Channels, false> inputProjection;
    Layer<Channels, 1> l1;
    Layer<Channels, 2> l2;
    Layer<Channels, 4> l4;
    Layer<Channels, 8> l8;
    Layer<Channels, 16> l16;
    Layer<Channels, 32> l32;
    Layer<Channels, 64> l64;
    Layer<Channels, 128> l128;
    Layer<Channels, 256> l256;
    Layer<Channels, 512> l512;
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

    void resetState() noexcept
    {
        first.resetState();
        second.resetState();
    }

    /** The model's output for one sample: the output gain times the second array's head
        output. Audio thread; allocates nothing. */
    float processSample (float sample) noexcept;

    First first;
    Second second;
    alignas (32) float headSum[16] = {};
    alignas (32) float secondHeadSum[8] = {};

    /** The number after the weights: the model's output gain, kept with the network it scales.
        0 until a load sets it. */
    float outputGain = 0.0f;
};

} // namespace vezu::nam
