#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/math/DenormalCleaner.h"
#include "runtime/math/FloatKernels.h"
#include "runtime/math/ProcessorFeatures.h"
#include "support/TanhHardCases.h"

using vezu::FloatKernels;
using Variant = FloatKernels::Variant;

namespace
{

std::vector<Variant> supportedVariants()
{
    std::vector<Variant> out;
    for (auto v : { Variant::Scalar, Variant::Sse2, Variant::Sse41, Variant::Avx, Variant::Avx2Fma, Variant::Avx512 })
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
    case Variant::Avx512:
        return "avx-512";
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
      [] (float x) { return (float) std::tanh ((double) x); }, -12.0f, 12.0f, 6.0e-8f },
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

namespace
{

using vezu::test::bitsOf;
using vezu::test::fromBits;

/** Runs the inputs through every variant (in a block long enough for full vectors and a tail,
    twice over at different offsets) and the one-value form; counts results whose bits differ. */
int tanhMismatches (const std::vector<float>& in, const std::vector<float>& want, int maxReported = 5)
{
    int mismatches = 0;
    const auto check = [&] (float got, size_t i, const std::string& where)
    {
        const bool same = std::isnan (want[i]) ? std::isnan (got) : bitsOf (got) == bitsOf (want[i]);
        if (!same && ++mismatches <= maxReported)
            ADD_FAILURE() << where << ": tanh(" << std::hexfloat << in[i] << ") gave " << got << ", not " << want[i];
    };

    for (auto v : supportedVariants())
        for (size_t offset : { (size_t) 0, (size_t) 5 })
        {
            std::vector<float> data (offset, 0.25f);
            data.insert (data.end(), in.begin(), in.end());
            FloatKernels::tanh (v, data.data(), (int) data.size());

            for (size_t i = 0; i < in.size(); ++i)
                check (data[offset + i], i, std::string (nameOf (v)) + " offset " + std::to_string (offset));
        }

    for (size_t i = 0; i < in.size(); ++i)
        check (FloatKernels::tanh (in[i]), i, "one value");

    return mismatches;
}

} // namespace

// The exact tanh rounded once, on the inputs whose exact value lies nearest the midpoint between
// two floats (the exhaustive check's list, bench/tanh-check) and at the ends, both signs.
TEST (FloatKernels, TanhIsCorrectlyRoundedOnTheHardCasesAndTheEnds)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // tanh rounds to 1 from 0x1.205968p+3 (about 9.0109) on
    const std::pair<uint32_t, uint32_t> roundsToOne[] = {
        { 0x41102cb3u, 0x3f7fffffu },
        { 0x41102cb4u, 0x3f800000u },
    };

    std::vector<float> in, want;
    const auto add = [&] (float x, float y)
    {
        in.insert (in.end(), { x, -x });
        want.insert (want.end(), { y, std::isnan (y) ? y : -y });
    };

    for (const auto& [x, y] : vezu::test::tanhHardCases)
        add (fromBits (x), fromBits (y));
    for (const auto& [x, y] : roundsToOne)
        add (fromBits (x), fromBits (y));

    // Below 2^-13 a float is its own tanh: zero, the smallest subnormal, the last one before it.
    for (float x : { 0.0f, 1.0e-45f, 1.0e-40f, 1.0e-20f, std::nextafter (0x1p-13f, 0.0f), 0x1p-13f })
        add (x, x);

    for (float x : { 9.5f, 40.0f, 1.0e30f, std::numeric_limits<float>::max(), inf })
        add (x, 1.0f);

    add (nan, nan);

    EXPECT_EQ (tanhMismatches (in, want), 0);

    {
        // With denormals flushed, as on the audio thread, subnormals still come back as they are.
        vezu::ScopedDenormalFlush flush;
        const std::vector<float> subnormals = { 1.0e-45f, -1.0e-45f, 1.0e-40f, -1.0e-40f, -1.1e-38f };
        EXPECT_EQ (tanhMismatches (subnormals, subnormals), 0);
    }

    // The signs of zero survive every path.
    for (float zero : { 0.0f, -0.0f })
    {
        std::vector<float> zeros (17, zero);
        for (auto v : supportedVariants())
        {
            auto data = zeros;
            FloatKernels::tanh (v, data.data(), (int) data.size());
            for (float y : data)
                EXPECT_EQ (std::signbit (y), std::signbit (zero)) << nameOf (v);
        }
        EXPECT_EQ (std::signbit (FloatKernels::tanh (zero)), std::signbit (zero));
    }
}

// Lanes the vector forms set aside from their quick evaluation (zeros, subnormals, below 2^-13,
// beyond 256, infinities, NaN), each in every position of two vectors beside ordinary lanes and a
// hard case, and the ends of that range: each keeps the one-value form's bits, flushed or not.
TEST (FloatKernels, TanhKeepsItsBitsForSetAsideLanesInAnyPosition)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float setAside[] = { 0.0f,      -0.0f,
                               1.0e-40f,  -1.0e-45f,
                               -0x1p-14f, std::nextafter (0x1p-13f, 0.0f),
                               -0x1p-13f, std::nextafter (256.0f, 0.0f),
                               256.0f,    -std::nextafter (256.0f, inf),
                               300.0f,    -354.0f,
                               355.0f,    1.0e30f,
                               -inf,      inf,
                               nan };
    const float hard = fromBits (vezu::test::tanhHardCases[0].first);

    const auto check = [&]
    {
        for (float x : setAside)
            for (size_t lane = 0; lane < 16; ++lane)
            {
                std::vector<float> in (16), want (16);
                for (size_t i = 0; i < in.size(); ++i)
                    in[i] = (float) i * 0.61f - 4.9f;
                in[(lane + 8) % 16] = hard;
                in[lane] = x;
                for (size_t i = 0; i < in.size(); ++i)
                    want[i] = FloatKernels::tanh (in[i]);

                EXPECT_EQ (tanhMismatches (in, want, 1), 0) << std::hexfloat << x << " in lane " << lane;
            }
    };

    check();
    vezu::ScopedDenormalFlush flush;
    check();
}

// Every 61st float from 2^-14 to 10, both signs, against the double-precision library tanh rounded
// once, where that is decisive: its error, a unit in the double's last place or so, lies far
// inside how near any exact value comes to a midpoint (2^-50.3 relative).
TEST (FloatKernels, TanhIsCorrectlyRoundedOnADenseSweep)
{
    std::vector<float> in, want;
    int undecided = 0;

    for (uint32_t b = bitsOf (0x1p-14f); b <= bitsOf (10.0f); b += 61)
    {
        const float x = fromBits (b);
        const double y = std::tanh ((double) x);
        const float up = (float) (y * (1.0 + 0x1p-48)), down = (float) (y * (1.0 - 0x1p-48));

        if (up != down)
        {
            ++undecided;
            continue;
        }

        in.insert (in.end(), { x, -x });
        want.insert (want.end(), { up, -up });
    }

    EXPECT_LT (undecided, 100);
    EXPECT_GT (in.size(), 4000000u);
    EXPECT_EQ (tanhMismatches (in, want), 0);
}

// Every length from one element to past five of the widest vectors (the 16-lane form has four in
// flight at once, and fills and drains its pipeline at each end): the tail gives each element the
// bits the whole vectors give it and writes nothing past the count.
TEST (FloatKernels, TanhTailsMatchTheOneValueFormAndStayInside)
{
    for (auto v : supportedVariants())
        for (int n = 1; n <= 88; ++n)
        {
            std::vector<float> data ((size_t) n + 1);
            for (int i = 0; i < n; ++i)
                data[(size_t) i] = (float) (i - 20) * 0.37f;
            data[(size_t) n] = 123.0f;

            const auto source = data;
            FloatKernels::tanh (v, data.data(), n);

            for (int i = 0; i < n; ++i)
            {
                const float one = FloatKernels::tanh (source[(size_t) i]);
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

// The 16-lane tanh is a variant of its own, so the 8-lane form runs (and is measured) on any
// processor with AVX2 and FMA; the 16-lane one is chosen wherever AVX-512 with DQ is there and
// not hidden by the measuring setting.
TEST (FloatKernels, ChoosesTheBestSupportedVariant)
{
    const auto best = FloatKernels::getBestVariant();
    EXPECT_TRUE (FloatKernels::isSupported (best));
    EXPECT_EQ (best, FloatKernels::getBestVariant());
    EXPECT_EQ (8, FloatKernels::getNumLanes (Variant::Avx));
    EXPECT_EQ (8, FloatKernels::getNumLanes (Variant::Avx2Fma));
    EXPECT_EQ (16, FloatKernels::getNumLanes (Variant::Avx512));
    EXPECT_EQ (4, FloatKernels::getNumLanes (Variant::Sse41));

    EXPECT_EQ (FloatKernels::isSupported (Variant::Avx512),
               vezu::processor::hasAvx2Fma() && vezu::processor::hasAvx512Dq());
    if (FloatKernels::isSupported (Variant::Avx2Fma))
    {
        EXPECT_EQ (best, FloatKernels::isSupported (Variant::Avx512) ? Variant::Avx512 : Variant::Avx2Fma);
    }

    // The setting hides AVX-512 when set to anything but empty or "0".
    using vezu::processor::hidesAvx512;
    EXPECT_FALSE (hidesAvx512 (nullptr));
    EXPECT_FALSE (hidesAvx512 (""));
    EXPECT_FALSE (hidesAvx512 ("0"));
    EXPECT_TRUE (hidesAvx512 ("1"));
    EXPECT_TRUE (hidesAvx512 ("yes"));
}
