// The vector float kernels against the one-by-one standard library path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runtime/math/FloatKernels.h"

using vezu::FloatKernels;

namespace
{

template <class Kernel>
void runKernel (benchmark::State& state, FloatKernels::Variant v, float lo, float hi, Kernel&& kernel)
{
    const int n = (int) state.range (0);
    // The source and the data in one allocation, the data 2 KiB past the source's end. As two
    // vectors of 4 KiB the copy went 16 bytes past a multiple of 4 KiB from its source, where
    // glibc's memcpy (the string-move instruction from 2112 bytes on) takes 1.4 us on some AMD
    // processors: 1.4 us more on every /1024 row, the C library's included.
    constexpr size_t apart = 512;
    std::vector<float> buffer (2 * (size_t) n + apart);
    float* const source = buffer.data();
    float* const data = buffer.data() + n + apart;
    for (int i = 0; i < n; ++i)
        source[i] = lo + (hi - lo) * (float) i / (float) n;

    for (auto _ : state)
    {
        std::copy (source, source + n, data);
        kernel (v, data, n);
        benchmark::DoNotOptimize (data);
    }

    state.SetItemsProcessed (state.iterations() * n);
}

void exp2Scalar (benchmark::State& s)
{
    runKernel (s, FloatKernels::Variant::Scalar, -10.0f, 10.0f,
               [] (auto v, float* d, int n) { FloatKernels::exp2 (v, d, n); });
}
void exp2Best (benchmark::State& s)
{
    runKernel (s, FloatKernels::getBestVariant(), -10.0f, 10.0f,
               [] (auto v, float* d, int n) { FloatKernels::exp2 (v, d, n); });
}
void log2Scalar (benchmark::State& s)
{
    runKernel (s, FloatKernels::Variant::Scalar, 0.001f, 10.0f,
               [] (auto v, float* d, int n) { FloatKernels::log2Normalised (v, d, n); });
}
void log2Best (benchmark::State& s)
{
    runKernel (s, FloatKernels::getBestVariant(), 0.001f, 10.0f,
               [] (auto v, float* d, int n) { FloatKernels::log2Normalised (v, d, n); });
}
void mapScalar (benchmark::State& s)
{
    runKernel (s, FloatKernels::Variant::Scalar, 0.0f, 1.0f,
               [] (auto v, float* d, int n) {
                   FloatKernels::mapFrom0To1 (v, d, n, { 20.0f, 20000.0f }, 0.3f);
               });
}
void mapBest (benchmark::State& s)
{
    runKernel (s, FloatKernels::getBestVariant(), 0.0f, 1.0f,
               [] (auto v, float* d, int n) {
                   FloatKernels::mapFrom0To1 (v, d, n, { 20.0f, 20000.0f }, 0.3f);
               });
}

} // namespace

// The audio path's tanh: the standard library's against the correctly rounded kernel in each
// variant, at the lengths of a 64-sample block at 1, 4 and 16 times. avx2fma is the 8-lane form
// on any processor; avx512 the 16-lane form, where the processor has AVX-512 with DQ.
void tanhStd (benchmark::State& s)
{
    runKernel (s, FloatKernels::Variant::Scalar, -4.0f, 4.0f,
               [] (FloatKernels::Variant, float* d, int n)
               {
                   for (int i = 0; i < n; ++i)
                       d[i] = std::tanh (d[i]);
               });
}

void tanhVariant (benchmark::State& s, FloatKernels::Variant v)
{
    if (!FloatKernels::isSupported (v))
    {
        s.SkipWithError ("variant not supported here");
        return;
    }

    runKernel (s, v, -4.0f, 4.0f,
               [] (FloatKernels::Variant variant, float* d, int n) { FloatKernels::tanh (variant, d, n); });
}

BENCHMARK (tanhStd)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK_CAPTURE (tanhVariant, scalar, FloatKernels::Variant::Scalar)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK_CAPTURE (tanhVariant, sse2, FloatKernels::Variant::Sse2)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK_CAPTURE (tanhVariant, sse41, FloatKernels::Variant::Sse41)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK_CAPTURE (tanhVariant, avx, FloatKernels::Variant::Avx)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK_CAPTURE (tanhVariant, avx2fma, FloatKernels::Variant::Avx2Fma)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK_CAPTURE (tanhVariant, avx512, FloatKernels::Variant::Avx512)->Arg (64)->Arg (256)->Arg (1024);

BENCHMARK (exp2Scalar)->Arg (511);
BENCHMARK (exp2Best)->Arg (511);
BENCHMARK (log2Scalar)->Arg (511);
BENCHMARK (log2Best)->Arg (511);
BENCHMARK (mapScalar)->Arg (511);
BENCHMARK (mapBest)->Arg (511);

// The other kernels in the 128-bit and 256-bit variants.
void otherKernelVariant (benchmark::State& s, int kernel, FloatKernels::Variant v)
{
    if (!FloatKernels::isSupported (v))
    {
        s.SkipWithError ("variant not supported here");
        return;
    }

    const float lo = kernel == 0 ? -10.0f : (kernel == 1 ? 0.001f : 0.0f);
    const float hi = kernel == 0 ? 10.0f : (kernel == 1 ? 10.0f : 1.0f);
    runKernel (s, v, lo, hi,
               [kernel] (FloatKernels::Variant variant, float* d, int n)
               {
                   if (kernel == 0)
                       FloatKernels::exp2 (variant, d, n);
                   else if (kernel == 1)
                       FloatKernels::log2Normalised (variant, d, n);
                   else
                       FloatKernels::mapFrom0To1 (variant, d, n, { 20.0f, 20000.0f }, 0.3f);
               });
}

BENCHMARK_CAPTURE (otherKernelVariant, exp2_sse41, 0, FloatKernels::Variant::Sse41)->Arg (511);
BENCHMARK_CAPTURE (otherKernelVariant, exp2_avx, 0, FloatKernels::Variant::Avx)->Arg (511);
BENCHMARK_CAPTURE (otherKernelVariant, exp2_avx2fma, 0, FloatKernels::Variant::Avx2Fma)->Arg (511);
BENCHMARK_CAPTURE (otherKernelVariant, log2_sse41, 1, FloatKernels::Variant::Sse41)->Arg (511);
BENCHMARK_CAPTURE (otherKernelVariant, log2_avx, 1, FloatKernels::Variant::Avx)->Arg (511);
BENCHMARK_CAPTURE (otherKernelVariant, log2_avx2fma, 1, FloatKernels::Variant::Avx2Fma)->Arg (511);
BENCHMARK_CAPTURE (otherKernelVariant, map_sse41, 2, FloatKernels::Variant::Sse41)->Arg (511);
BENCHMARK_CAPTURE (otherKernelVariant, map_avx, 2, FloatKernels::Variant::Avx)->Arg (511);
BENCHMARK_CAPTURE (otherKernelVariant, map_avx2fma, 2, FloatKernels::Variant::Avx2Fma)->Arg (511);
