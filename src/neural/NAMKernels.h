// Private to the audio network model: its per-sample computation on the data of
// NAMLayerArrays.h. Sums run in local frames, which overlap nothing, so that the compiler keeps
// them in vector registers. (A 256-bit build of the same step measured slower here than this
// one, so there is a single build.)
#pragma once

#include "neural/NAMLayerArrays.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64)
#include <immintrin.h>
#define VEZU_NAM_X86 1
#else
#define VEZU_NAM_X86 0
#endif

namespace vezu::nam
{

struct Kernels
{
    static constexpr float cubicFactor = 0.18342824f;

    /** fastTanh of N values in place: the reciprocal square root estimate of the processor,
        refined by one Newton-Raphson step. */
    template <int N> static void tanhFrame (float* values) noexcept
    {
#if VEZU_NAM_X86
        static_assert (N % 4 == 0);
        const auto factor = _mm_set1_ps (cubicFactor), one = _mm_set1_ps (1.0f), minusHalf = _mm_set1_ps (-0.5f),
                   three = _mm_set1_ps (3.0f);

        for (int i = 0; i < N; i += 4)
        {
            const auto z = _mm_load_ps (values + i);
            const auto u = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (z, z), factor), one), z);
            const auto v = _mm_add_ps (_mm_mul_ps (u, u), one);
            auto r = _mm_rsqrt_ps (v);
            r = _mm_mul_ps (_mm_mul_ps (minusHalf, r), _mm_sub_ps (_mm_mul_ps (_mm_mul_ps (v, r), r), three));
            _mm_store_ps (values + i, _mm_mul_ps (r, u));
        }
#else
        for (int i = 0; i < N; ++i)
        {
            const auto z = values[i];
            const auto u = (z * z * cubicFactor + 1.0f) * z;
            const auto v = u * u + 1.0f;
            auto r = 1.0f / std::sqrt (v);
            r = (-0.5f * r) * ((v * r) * r - 3.0f);
            values[i] = r * u;
        }
#endif
    }

    /** output = bias + weights × input, one input after the other, summed in a local frame
        (which overlaps nothing, so it stays in vector registers). */
    template <int NI, int NO, bool B> static void project (Projection<NI, NO, B>& p, const float* input) noexcept
    {
        alignas (32) float sum[NO];

        for (int o = 0; o < NO; ++o)
            sum[o] = p.bias[o];

        for (int i = 0; i < NI; ++i)
        {
            const auto x = input[i];
            for (int o = 0; o < NO; ++o)
                sum[o] += p.weights[i][o] * x;
        }

        for (int o = 0; o < NO; ++o)
            p.output[o] = sum[o];
    }

    /** The sum of eight lanes in the order of a vector reduction over two halves of four:
        ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)). Each lane is a run of N outputs, and
        every addition is one per output, so the loops vectorise over the outputs. */
    template <int N> static void addLanes (const float (&lanes)[8][N], float* result) noexcept
    {
        for (int o = 0; o < N; ++o)
            result[o] = ((lanes[0][o] + lanes[4][o]) + (lanes[2][o] + lanes[6][o])) +
                        ((lanes[1][o] + lanes[5][o]) + (lanes[3][o] + lanes[7][o]));
    }

    /** The head projection of the second array: lane-wise products of 8-channel groups, their
        lanes added horizontally, then the bias. */
    template <int NI, int NO, bool B> static void projectByLanes (Projection<NI, NO, B>& p, const float* input) noexcept
    {
        static_assert (NI % 8 == 0);
        alignas (32) float lanes[8][NO];

        for (int j = 0; j < 8; ++j)
        {
            for (int o = 0; o < NO; ++o)
                lanes[j][o] = p.weights[j][o] * input[j];

            for (int g = 8; g < NI; g += 8)
                for (int o = 0; o < NO; ++o)
                    lanes[j][o] += p.weights[g + j][o] * input[g + j];
        }

        addLanes (lanes, p.output);

        for (int o = 0; o < NO; ++o)
            p.output[o] += p.bias[o];
    }

    /** Stores the frame and sums the three taps: the frame itself, and the ones written
        Dilation and 2 × Dilation samples before. Per output, each tap's products of 8-channel
        groups are summed lane-wise, the taps added lane-wise, the lanes added horizontally and
        the bias last. */
    template <int C, int D> static void convolve (DilatedConvolution<C, D>& c, const float* input) noexcept
    {
        static_assert (C % 8 == 0);
        constexpr int n = DilatedConvolution<C, D>::historyLength;
        const auto p = c.writePos;

        for (int i = 0; i < C; ++i)
            c.history[p][i] = input[i];

        const float* frames[3] = { c.history[p], c.history[(p + D + 1) % n], c.history[(p + 1) % n] };

        // Beyond dilation 1 the three frames lie far apart in the history: the step gathers them
        // side by side first, each as one block copy (an element loop here cost the model 15%).
        if constexpr (D > 1)
        {
            for (int t = 0; t < 3; ++t)
            {
                std::memcpy (c.taps[t], frames[t], sizeof (c.taps[t]));
                frames[t] = c.taps[t];
            }
        }

        alignas (32) float lanes[8][C];

        for (int j = 0; j < 8; ++j)
        {
            alignas (32) float taps[3][C];

            for (int t = 0; t < 3; ++t)
            {
                const auto* w = c.weights[t];
                const auto* f = frames[t];

                for (int o = 0; o < C; ++o)
                    taps[t][o] = w[j][o] * f[j];

                for (int g = 8; g < C; g += 8)
                    for (int o = 0; o < C; ++o)
                        taps[t][o] += w[g + j][o] * f[g + j];
            }

            for (int o = 0; o < C; ++o)
                lanes[j][o] = (taps[0][o] + taps[1][o]) + taps[2][o];
        }

        addLanes (lanes, c.output);

        for (int o = 0; o < C; ++o)
            c.output[o] += c.bias[o];

        c.writePos = p == 2 * D ? 0 : p + 1;
    }

    template <int C, int D>
    static void layer (Layer<C, D>& l, const float* input, float condition, float* headSum) noexcept
    {
        l.convolution.process (input);

        for (int o = 0; o < C; ++o)
            l.activation[o] = l.convolution.output[o] + l.condition.weights[0][o] * condition;

        tanhFrame<C> (l.activation);

        for (int o = 0; o < C; ++o)
            headSum[o] += l.activation[o];

        project (l.residual, l.activation);

        for (int o = 0; o < C; ++o)
            l.output[o] = input[o] + l.residual.output[o];
    }

    template <int I, int C, int H, bool B>
    static void array (LayerArray<I, C, H, B>& a, const float* input, float condition, float* headSum) noexcept
    {
        project (a.inputProjection, input);
        a.l1.process (a.inputProjection.output, condition, headSum);
        a.l2.process (a.l1.output, condition, headSum);
        a.l4.process (a.l2.output, condition, headSum);
        a.l8.process (a.l4.output, condition, headSum);
        a.l16.process (a.l8.output, condition, headSum);
        a.l32.process (a.l16.output, condition, headSum);
        a.l64.process (a.l32.output, condition, headSum);
        a.l128.process (a.l64.output, condition, headSum);
        a.l256.process (a.l128.output, condition, headSum);
        a.l512.process (a.l256.output, condition, headSum);

        // The head with a bias (the second array's) sums by lanes and adds the bias last.
        if constexpr (B)
            projectByLanes (a.headProjection, headSum);
        else
            project (a.headProjection, headSum);
    }

    static float step (Network& n, float sample) noexcept
    {
        for (auto& v : n.headSum)
            v = 0.0f;

        n.first.process (&sample, &sample, n.headSum);

        // The second array adds its activations onto the first's head output.
        for (int i = 0; i < 8; ++i)
            n.secondHeadSum[i] = n.first.headProjection.output[i];

        n.second.process (n.first.l512.output, &sample, n.secondHeadSum);
        return n.second.headProjection.output[0];
    }
};

template <int C, int D> void DilatedConvolution<C, D>::process (const float* input) noexcept
{
    Kernels::convolve (*this, input);
}

template <int C, int D> void Layer<C, D>::process (const float* input, float condition, float* headSum) noexcept
{
    Kernels::layer (*this, input, condition, headSum);
}

template <int I, int C, int H, bool B>
void LayerArray<I, C, H, B>::process (const float* input, const float* condition, float* headSum) noexcept
{
    Kernels::array (*this, input, *condition, headSum);
}

} // namespace vezu::nam
