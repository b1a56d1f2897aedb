#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/math/FloatKernels.h"
#include "runtime/math/RationalTanh.h"

#include <cstring>

using vezu::FloatKernels;
using Variant = FloatKernels::Variant;

namespace
{

std::vector<Variant> supportedVariants()
{
    std::vector<Variant> out;
    for (auto v : { Variant::Scalar, Variant::Sse2, Variant::Sse41, Variant::Avx, Variant::Avx2Fma })
        if (FloatKernels::isSupported (v))
            out.push_back (v);
    return out;
}

const char* nameOf (Variant v)
{
    switch (v)
    {
    case Variant::Sse2:
        return "sse2";
    case Variant::Sse41:
        return "sse4.1";
    case Variant::Avx:
        return "avx";
    case Variant::Avx2Fma:
        return "avx2+fma";
    default:
        return "scalar";
    }
}

// A few ulp: the vector functions round differently from the C runtime in the last bits.
void expectClose (float expected, float actual, const std::string& where, float absoluteTolerance = 1.0e-7f)
{
    if (std::isnan (expected))
    {
        EXPECT_TRUE (std::isnan (actual)) << where;
        return;
    }

    if (std::isinf (expected) || expected == 0.0f)
    {
        EXPECT_EQ (expected, actual) << where;
        return;
    }

    EXPECT_NEAR (expected, actual, std::abs (expected) * 4.0e-7f + absoluteTolerance) << where;
}

std::vector<float> inputs (int n, float lo, float hi)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = lo + (hi - lo) * (float) ((i * 37) % 101) / 100.0f;
    return v;
}

using Kernel = void (*) (Variant, float*, int);

struct KernelCase
{
    const char* name;
    Kernel kernel;
    float (*reference) (float);
    float lo, hi;
    float absoluteTolerance; // the mappings add to a start value: rounding scales with the range
};

const KernelCase kernelCases[] = {
    { "log2Normalised", [] (Variant v, float* d, int n) { FloatKernels::log2Normalised (v, d, n); },
      [] (float x) { return std::log2 (x) * 0.5f + 0.5f; }, 1.0e-6f, 1000.0f, 1.0e-7f },
    { "exp2", [] (Variant v, float* d, int n) { FloatKernels::exp2 (v, d, n); }, [] (float x) { return std::exp2 (x); },
      -30.0f, 30.0f, 1.0e-7f },
    { "mapFrom0To1 skew 0.3",
      [] (Variant v, float* d, int n) {
          FloatKernels::mapFrom0To1 (v, d, n, { -5.0f, 20.0f }, 0.3f);
      },
      [] (float x)
      {
          x = std::isnan (x) ? 0.0f : std::fmin (std::fmax (x, 0.0f), 1.0f);
          return x == 0.0f ? -5.0f : -5.0f + 25.0f * std::pow (x, 1.0f / 0.3f);
      },
      -0.5f, 1.5f, 25.0f * 1.0e-6f },
    { "mapFrom0To1 skew 1",
      [] (Variant v, float* d, int n) {
          FloatKernels::mapFrom0To1 (v, d, n, { 100.0f, -100.0f }, 1.0f);
      },
      [] (float x) { return 100.0f - 200.0f * x; }, -2.0f, 2.0f, 200.0f * 1.0e-6f },
    { "tanh", [] (Variant v, float* d, int n) { FloatKernels::tanh (v, d, n); },
      [] (float x) { return (float) std::tanh ((double) x); }, -12.0f, 12.0f, 3.5e-7f },
};

} // namespace

TEST (FloatKernels, EveryVariantMatchesTheScalarReferenceOnOddLengths)
{
    for (const auto& kc : kernelCases)
        for (auto v : supportedVariants())
            for (int n : { 1, 3, 5, 7, 9, 13, 31, 33, 67 })
            {
                auto data = inputs (n, kc.lo, kc.hi);
                const auto original = data;
                kc.kernel (v, data.data(), n);

                for (int i = 0; i < n; ++i)
                    expectClose (kc.reference (original[(size_t) i]), data[(size_t) i],
                                 std::string (kc.name) + " " + nameOf (v) + " n=" + std::to_string (n) +
                                     " i=" + std::to_string (i),
                                 kc.absoluteTolerance);
            }
}

TEST (FloatKernels, AnElementsResultDoesNotDependOnTheBlockLength)
{
    // The tail elements must come out bit for bit as they would inside a full vector.
    for (const auto& kc : kernelCases)
        for (auto v : supportedVariants())
        {
            const auto source = inputs (64, kc.lo, kc.hi);
            auto whole = source;
            kc.kernel (v, whole.data(), 64);

            for (int n : { 1, 2, 3, 5, 6, 7, 9, 11, 15, 17, 63 })
            {
                auto part = source;
                kc.kernel (v, part.data(), n);

                for (int i = 0; i < 64; ++i)
                    EXPECT_EQ (i < n ? whole[(size_t) i] : source[(size_t) i], part[(size_t) i])
                        << kc.name << " " << nameOf (v) << " n=" << n << " i=" << i;
            }
        }
}

TEST (FloatKernels, KnownValuesAndLimits)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        std::vector<float> in, out;
        void (*kernel) (float*, int);
    };

    const Case cases[] = {
        { "log2",
          { 0.5f, 1.0f, 2.0f, 4.0f, 0.0f, inf, 1.0e-40f },
          { 0.0f, 0.5f, 1.0f, 1.5f, -inf, inf, std::log2 (1.0e-40f) * 0.5f + 0.5f },
          [] (float* d, int n) { FloatKernels::log2Normalised (d, n); } },
        { "exp2",
          { -1.0f, 0.0f, 3.0f, 10.0f, -200.0f, 200.0f, -inf },
          { 0.5f, 1.0f, 8.0f, 1024.0f, 0.0f, inf, 0.0f },
          [] (float* d, int n) { FloatKernels::exp2 (d, n); } },
        { "range skew 1 is unclamped",
          { 0.25f, 1.5f, 0.0f, -1.0f, 0.5f },
          { -6.0f, 24.0f, -12.0f, -36.0f, 0.0f },
          [] (float* d, int n) {
              FloatKernels::mapFrom0To1 (d, n, { -12.0f, 12.0f }, 1.0f);
          } },
        { "range with skew clamps",
          { 0.5f, -1.0f, 2.0f, 0.0f, 1.0f, nan },
          { 25.0f, 0.0f, 100.0f, 0.0f, 100.0f, 0.0f },
          [] (float* d, int n) {
              FloatKernels::mapFrom0To1 (d, n, { 0.0f, 100.0f }, 0.5f);
          } },
        { "NaN skew counts as not 1",
          { 0.0f, -3.0f },
          { 10.0f, 10.0f },
          [] (float* d, int n) {
              FloatKernels::mapFrom0To1 (d, n, { 10.0f, 20.0f }, std::numeric_limits<float>::quiet_NaN());
          } },
        { "tanh",
          { 0.0f, -0.0f, inf, -inf, nan, 40.0f, -1.0e30f, 1.0e-30f },
          { 0.0f, -0.0f, 1.0f, -1.0f, nan, 1.0f, -1.0f, 1.0e-30f },
          [] (float* d, int n) { FloatKernels::tanh (d, n); } },
    };

    for (const auto& c : cases)
        for (int repeat : { 1, 2, 3 }) // 5 to 21 elements: through full vectors and tails
        {
            std::vector<float> data, expected;
            for (int r = 0; r < repeat; ++r)
            {
                data.insert (data.end(), c.in.begin(), c.in.end());
                expected.insert (expected.end(), c.out.begin(), c.out.end());
            }

            c.kernel (data.data(), (int) data.size());

            for (size_t i = 0; i < data.size(); ++i)
                expectClose (expected[i], data[i], std::string (c.name) + " i=" + std::to_string (i));
        }
}

// The shapers' tanh: within a millionth of full scale everywhere in both arithmetics, the same
// bits from every variant as from the one-value form of its arithmetic, and from the one-value
// form the networks' frames use as from the block form.
TEST (FloatKernels, TanhIsWithinAMillionthAndTheSameOnEveryPath)
{
    std::vector<float> source;
    for (int i = -200000; i <= 200000; ++i)
        source.push_back ((float) i * 6.0e-5f);

    double worst = 0.0, worstFused = 0.0;
    for (float x : source)
    {
        worst = std::max (worst, std::abs ((double) vezu::rationaltanh::tanh (x) - std::tanh ((double) x)));
        worstFused =
            std::max (worstFused, std::abs ((double) vezu::rationaltanh::tanh<true> (x) - std::tanh ((double) x)));
    }
    EXPECT_LT (worst, 1.0e-6);
    EXPECT_LT (worstFused, 1.0e-6);

    for (auto v : supportedVariants())
    {
        auto data = source;
        FloatKernels::tanh (v, data.data(), (int) data.size());

        int mismatches = 0;
        for (size_t i = 0; i < data.size(); ++i)
        {
            const float one = v == Variant::Avx2Fma ? vezu::rationaltanh::tanh<true> (source[i])
                                                    : vezu::rationaltanh::tanh (source[i]);
            mismatches += std::memcmp (&one, &data[i], sizeof (float)) != 0 ? 1 : 0;
        }

        EXPECT_EQ (mismatches, 0) << nameOf (v);
    }

    auto data = source;
    FloatKernels::tanh (data.data(), (int) data.size());
    int mismatches = 0;
    for (size_t i = 0; i < data.size(); ++i)
    {
        const float one = FloatKernels::tanh (source[i]);
        mismatches += std::memcmp (&one, &data[i], sizeof (float)) != 0 ? 1 : 0;
    }
    EXPECT_EQ (mismatches, 0);

    for (float x : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 40.0f, 0.0f })
        EXPECT_EQ (FloatKernels::tanh (x), x == 0.0f ? 0.0f : std::copysign (1.0f, x)) << x;
    EXPECT_TRUE (std::isnan (FloatKernels::tanh (std::numeric_limits<float>::quiet_NaN())));
}

// Every length from one element to past two of the widest vectors: the tail gives each element
// the bits the whole vectors give it and writes nothing past the count.
TEST (FloatKernels, TanhTailsMatchTheOneValueFormAndStayInside)
{
    for (auto v : supportedVariants())
        for (int n = 1; n <= 40; ++n)
        {
            std::vector<float> data ((size_t) n + 1);
            for (int i = 0; i < n; ++i)
                data[(size_t) i] = (float) (i - 20) * 0.37f;
            data[(size_t) n] = 123.0f;

            const auto source = data;
            FloatKernels::tanh (v, data.data(), n);

            for (int i = 0; i < n; ++i)
            {
                const float one = v == Variant::Avx2Fma ? vezu::rationaltanh::tanh<true> (source[(size_t) i])
                                                        : vezu::rationaltanh::tanh (source[(size_t) i]);
                EXPECT_EQ (0, std::memcmp (&one, &data[(size_t) i], sizeof (float)))
                    << nameOf (v) << " n=" << n << " i=" << i;
            }

            EXPECT_EQ (123.0f, data[(size_t) n]) << nameOf (v) << " n=" << n;
        }
}

TEST (FloatKernels, ACountOfZeroTouchesNothing)
{
    float canary = 3.0f;
    FloatKernels::exp2 (&canary, 0);
    FloatKernels::log2Normalised (&canary, 0);
    FloatKernels::mapFrom0To1 (&canary, 0, { 0.0f, 1.0f }, 2.0f);
    FloatKernels::tanh (&canary, 0);
    FloatKernels::exp2 (nullptr, 0);
    EXPECT_EQ (3.0f, canary);
}

TEST (FloatKernels, ChoosesTheBestSupportedVariant)
{
    const auto best = FloatKernels::getBestVariant();
    EXPECT_TRUE (FloatKernels::isSupported (best));
    EXPECT_EQ (best, FloatKernels::getBestVariant());
    EXPECT_EQ (8, FloatKernels::getNumLanes (Variant::Avx));
    EXPECT_EQ (8, FloatKernels::getNumLanes (Variant::Avx2Fma));
    EXPECT_EQ (4, FloatKernels::getNumLanes (Variant::Sse41));
}
