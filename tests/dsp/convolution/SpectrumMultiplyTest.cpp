// The split-spectrum multiply-adds against one bin at a time, for every mix of the loops'
// chunk sizes: with FMA every path must give the fused bits, without it the plain sums.
#include "dsp/convolution/SpectrumMultiply.h"
#include "runtime/math/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vezu
{
namespace
{

// Holds count spectra back to back, each with stride real parts followed by stride imaginary
// parts. With count 2 and stride 16 that is 64 floats; spectrum 1 starts at 32 and its imaginary
// half at 48.
struct Spectra
{
    Spectra (int count, int stride) : values ((size_t) (count * 2 * stride))
    {
        // The seed depends only on the sizes, so a failing combination repeats with the same
        // values.
        std::mt19937 rng ((unsigned) (count * 1000 + stride));
        std::uniform_real_distribution<float> d (-1.0f, 1.0f);
        for (auto& v : values)
            v = d (rng);
    }

    float* at (int k, int stride) { return values.data() + (size_t) (k * 2 * stride); }
    std::vector<float> values;
};

// Decides both how the expected values are computed and how strictly they are compared, so the two
// cannot disagree.
bool fused()
{
#if defined(__x86_64__) || defined(_M_X64)
    return processor::hasAvx2Fma();
#else
    return false;
#endif
}

// One product added to re and im in the loops' order.
void addProduct (float& re, float& im, float ar, float ai, float br, float bi)
{
    if (fused())
    {
        // Each fma rounds once, after its addition. Taking the ai terms first would change the
        // last bits and break the exact comparison.
        re = std::fma (-ai, bi, std::fma (ar, br, re));
        im = std::fma (ai, br, std::fma (ar, bi, im));
    }
    else
    {
        re = re + ar * br - ai * bi;
        im = im + ar * bi + ai * br;
    }
}

void expectSame (const std::vector<float>& expected, const std::vector<float>& actual, int stride, int count)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Without FMA the tolerance grows with the number of products: 2e-5 for one, 6e-5 for
        // five.
        if (fused())
            ASSERT_EQ (expected[i], actual[i]) << "stride " << stride << " count " << count << " float " << i;
        else
            ASSERT_NEAR (expected[i], actual[i], 1e-5f * (float) (count + 1))
                << "stride " << stride << " count " << count << " float " << i;
    }
}

// 16-bin steps through the 64- and 128-bin chunks of the widest loops and their remainders.
const int strides[] = { 16, 32, 48, 64, 80, 128, 144, 208, 256, 272, 1040 };

TEST (SpectrumMultiply, SumOfProductsMatchesOneBinAtATime)
{
    for (int stride : strides)
        for (int count : { 1, 2, 5 })
        {
            Spectra signals (count, stride), responses (count, stride);
            std::vector<const float*> pointers;
            // Reversed pointers catch code that walks the signal memory and ignores the table:
            // pointers[0] is the last spectrum, yet it pairs with response 0.
            for (int k = count; --k >= 0;) // not in memory order
                pointers.push_back (signals.at (k, stride));

            std::vector<float> expected ((size_t) (2 * stride), 0.0f);
            // Products are added in rising k for each bin, because the order of additions affects
            // the fused bits.
            for (int k = 0; k < count; ++k)
                for (int i = 0; i < stride; ++i)
                {
                    const float* a = pointers[(size_t) k];
                    const float* b = responses.at (k, stride);
                    addProduct (expected[(size_t) i], expected[(size_t) (stride + i)], a[i], a[stride + i], b[i],
                                b[stride + i]);
                }

            // The 16 extra floats act as a guard zone behind the spectrum. The sevens inside it
            // also show that the result overwrites the destination and does not add to it.
            std::vector<float> actual ((size_t) (2 * stride + 16), 7.0f);
            spectrum::sumOfProducts (actual.data(), pointers.data(), responses.values.data(), count, stride);

            for (int i = 2 * stride; i < 2 * stride + 16; ++i)
                ASSERT_EQ (7.0f, actual[(size_t) i]) << "stride " << stride << ": written past the spectrum";
            actual.resize ((size_t) (2 * stride));
            expectSame (expected, actual, stride, count);
        }
}

TEST (SpectrumMultiply, MultiplyAddMatchesOneBinAtATimeAlsoInPlace)
{
    for (int stride : strides)
    {
        Spectra addend (1, stride), a (1, stride), b (1, stride);

        std::vector<float> expected = addend.values;
        for (int i = 0; i < stride; ++i)
            addProduct (expected[(size_t) i], expected[(size_t) (stride + i)], a.values[(size_t) i],
                        a.values[(size_t) (stride + i)], b.values[(size_t) i], b.values[(size_t) (stride + i)]);

        std::vector<float> actual ((size_t) (2 * stride));
        spectrum::multiplyAdd (actual.data(), addend.values.data(), a.values.data(), b.values.data(), stride);
        expectSame (expected, actual, stride, 1);

        // The output now overwrites the addend, so this call must come after the separate-buffer
        // one, which still needs the original values.
        spectrum::multiplyAdd (addend.values.data(), addend.values.data(), a.values.data(), b.values.data(), stride);
        expectSame (expected, addend.values, stride, 1);
    }
}

} // namespace
} // namespace vezu
