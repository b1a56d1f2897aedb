// Real FFTs: both implementations, all orders, aligned and unaligned buffers, the setup table.
#include "support/TestSignals.h"
#include "runtime/fft/IppFourierTransform.h"
#include "runtime/fft/RealFft.h"
#include "runtime/fft/VectorRealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

using test::randomSignal;

// Reference DFT of a few bins, in double precision.
void directBin (const std::vector<float>& x, int k, double& re, double& im)
{
    // The size becomes a double once, so the phase below is divided in floating point for any k
    // and i.
    const auto n = static_cast<double> (x.size());
    re = im = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The minus sign is the forward convention that both implementations have to share. With n
        // = 4 and k = 1, sample 1 has the phase -pi/2, so it adds nothing to re and -x[1] to im. A
        // transform with the opposite sign would still agree in re and fail in im.
        const double phase = -2.0 * M_PI * static_cast<double> (k) * static_cast<double> (i) / n;
        re += x[i] * std::cos (phase);
        im += x[i] * std::sin (phase);
    }
}

// The tuple holds the implementation first and the order second; the arguments of Combine below
// have to stay in that sequence. The fixture has no state, so a case depends on its parameters
// alone.
class RealFftOrders : public ::testing::TestWithParam<std::tuple<RealFft::Implementation, int>>
{
};

// Compares four bins with directBin, which walks the whole signal for a bin, then sends the
// spectrum back through inverse. RealFftLayouts below takes over for the remaining bins.
TEST_P (RealFftOrders, ForwardMatchesTheDftAndInverseReturnsTheSignalUnscaled)
{
    const auto [implementation, order] = GetParam();
    auto fft = RealFft::create (order, implementation);
    ASSERT_NE (fft, nullptr);

    const int n = 1 << order;
    const auto x = randomSignal (n, static_cast<unsigned> (order));
    // A real signal of n samples has n / 2 + 1 distinct bins, stored as re, im pairs. For order 3
    // that is n = 8, 5 bins and 10 floats, with the last bin at indexes 8 and 9; n floats would be
    // too short.
    auto spectrum = allocateAlignedFloats (n + 2);
    fft->forward (x.data(), spectrum.get());

    // DC, the first bin, the quarter and the Nyquist bin. At order 1 the list becomes 0, 1, 0, 1
    // and at order 2 it is 0, 1, 1, 2: bins repeat, but none lies past n / 2.
    for (int k : { 0, 1, n / 4, n / 2 })
    {
        double re = 0, im = 0;
        directBin (x, k, re, im);
        // A bin sums n products, so the allowed error grows with n: about 0.1 at order 10 and 3.3
        // at order 15.
        const double tolerance = 1e-4 * n;
        EXPECT_NEAR (spectrum[2 * k], re, tolerance) << "bin " << k;
        EXPECT_NEAR (spectrum[2 * k + 1], im, tolerance) << "bin " << k;
    }

    auto back = allocateAlignedFloats (n);
    // Neither direction divides by n, so a round trip gives n times the signal. The expected value
    // is scaled up instead of the result being scaled down, and 1e-4 * n therefore means an error
    // of 1e-4 in terms of the input. Callers that want the signal itself have to divide.
    fft->inverse (spectrum.get(), back.get());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (back[i], static_cast<float> (n) * x[static_cast<size_t> (i)], 1e-4f * n) << i;
}

// Two implementations times seven orders make 14 cases. Orders 1 and 15 are the ends of the range
// that create accepts.
INSTANTIATE_TEST_SUITE_P (AllOrders, RealFftOrders,
                          ::testing::Combine (::testing::Values (RealFft::Implementation::fftw,
                                                                 RealFft::Implementation::portable),
                                              ::testing::Values (1, 2, 3, 6, 10, 13, 15)));

// Every bin of both implementations in both layouts against FFTW's interleaved transform, and
// both inverses back to the signal: a wrong twiddle or a misplaced bin shows at full size.
class RealFftLayouts : public ::testing::TestWithParam<int>
{
};

// FFTW's interleaved forward transform is the reference for both rounds. In the fftw round the
// interleaved check compares like with like, so there the split layout and the inverse are what is
// really tested.
TEST_P (RealFftLayouts, EveryBinAgreesAcrossImplementationsAndLayouts)
{
    const int order = GetParam();
    const int n = 1 << order;
    const auto x = randomSignal (n, static_cast<unsigned> (100 + order));

    auto reference = RealFft::create (order, RealFft::Implementation::fftw);
    auto expected = allocateAlignedFloats (n + 2);
    reference->forward (x.data(), expected.get());
    // Much tighter than the limit in the test above, and growing with sqrt (n) and the order
    // instead of n. At order 10 it is 2e-6 * 32 * 11, about 7e-4, where the DFT comparison allows
    // 0.1.
    const float tolerance = 2e-6f * std::sqrt (static_cast<float> (n)) * static_cast<float> (order + 1);

    for (auto implementation : { RealFft::Implementation::fftw, RealFft::Implementation::portable })
    {
        auto fft = RealFft::create (order, implementation);
        ASSERT_NE (fft, nullptr);
        // The stride is the distance in floats from the real to the imaginary array. It must hold
        // n / 2 + 1 bins or the two would overlap, and as a multiple of 16 floats, 64 bytes, it
        // leaves the imaginary array with the alignment of the real one. Order 5 has 17 bins, so
        // its stride is at least 32. Both conditions are asserted before the stride is used to
        // size a buffer.
        const int stride = fft->getSplitStride();
        ASSERT_GE (stride, n / 2 + 1);
        ASSERT_EQ (stride % 16, 0);

        auto interleaved = allocateAlignedFloats (n + 2);
        // One block for both arrays: reals from 0, imaginaries from stride. The floats between bin
        // n / 2 and the end of either half are padding and are not compared.
        auto split = allocateAlignedFloats (2 * stride);
        fft->forward (x.data(), interleaved.get());
        fft->forwardSplit (x.data(), split.get(), split.get() + stride);

        // The upper end is included, since bin n / 2 is the Nyquist bin. The same k is found at 2
        // * k in the interleaved layout and at k and stride + k in the split one.
        for (int k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR (interleaved[2 * k], expected[2 * k], tolerance) << "re, bin " << k;
            ASSERT_NEAR (interleaved[2 * k + 1], expected[2 * k + 1], tolerance) << "im, bin " << k;
            ASSERT_NEAR (split[k], expected[2 * k], tolerance) << "split re, bin " << k;
            ASSERT_NEAR (split[stride + k], expected[2 * k + 1], tolerance) << "split im, bin " << k;
        }

        auto back = allocateAlignedFloats (n);
        // The split bins have just been checked, so a failure from here on points to the inverse.
        // The limit is four times wider because the errors of both directions meet in this result.
        fft->inverseSplit (split.get(), split.get() + stride, back.get());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[i], static_cast<float> (n) * x[static_cast<size_t> (i)], 4.0f * tolerance) << i;
    }
}

// Range leaves out its end, so this runs orders 1 to 15.
INSTANTIATE_TEST_SUITE_P (AllOrders, RealFftLayouts, ::testing::Range (1, 16));

// Our transform in wide vectors must give the bits of the 128-bit one, both ways: stored
// convolutions and renders depend on it, whatever the processor.
TEST (VectorRealFft, WideVectorsGiveTheBitsOfNarrowOnesAtEveryOrder)
{
    for (int order = 1; order <= RealFft::maxOrder; ++order)
    {
        const int n = 1 << order, bins = n / 2 + 1;
        const auto x = randomSignal (n, static_cast<unsigned> (300 + order));
        // Built directly instead of through create, because the vector width is a constructor
        // argument: false asks for the 128-bit transform.
        VectorRealFft wide (order), narrow (order, false);

        // These arrays have exactly n / 2 + 1 elements and no padding, so forward has to manage
        // without the room that getSplitStride would add.
        std::vector<float> wideRe (bins), wideIm (bins), narrowRe (bins), narrowIm (bins);
        wide.forward (x.data(), wideRe.data(), wideIm.data());
        narrow.forward (x.data(), narrowRe.data(), narrowIm.data());
        // The vectors are compared with == and no tolerance, so a difference in the last place
        // fails. A change that reorders additions in one width has to be made in the other as
        // well.
        ASSERT_EQ (wideRe, narrowRe) << "order " << order;
        ASSERT_EQ (wideIm, narrowIm) << "order " << order;

        std::vector<float> wideOut (static_cast<size_t> (n)), narrowOut (static_cast<size_t> (n));
        // Both inverses start from equal spectra, as asserted above, so a difference in the output
        // arises in the inverse itself.
        wide.inverse (wideRe.data(), wideIm.data(), wideOut.data());
        narrow.inverse (narrowRe.data(), narrowIm.data(), narrowOut.data());
        ASSERT_EQ (wideOut, narrowOut) << "order " << order;
    }
}

// Starting one float into a vector moves the pointer 4 bytes off the start of its allocation. The
// real and imaginary arrays are separate vectors here, so the split calls must not assume that the
// two lie one stride apart.
TEST (RealFft, SplitLayoutWorksOnUnalignedArrays)
{
    for (auto implementation : { RealFft::Implementation::fftw, RealFft::Implementation::portable })
    {
        auto fft = RealFft::create (8, implementation);
        const int n = 256, bins = n / 2 + 1;
        const auto x = randomSignal (n, 9);

        auto aligned = allocateAlignedFloats (2 * fft->getSplitStride());
        fft->forwardSplit (x.data(), aligned.get(), aligned.get() + fft->getSplitStride());

        // One float more than the bins makes room for the offset: 129 bins take 130 floats.
        std::vector<float> re (static_cast<size_t> (bins + 1)), im (static_cast<size_t> (bins + 1));
        std::vector<float> input (static_cast<size_t> (n + 1));
        std::copy (x.begin(), x.end(), input.begin() + 1);
        fft->forwardSplit (input.data() + 1, re.data() + 1, im.data() + 1);
        for (int k = 0; k < bins; ++k)
        {
            // ASSERT_FLOAT_EQ allows 4 units in the last place, so aligned and unaligned code
            // paths may round differently but no more than that.
            ASSERT_FLOAT_EQ (re[static_cast<size_t> (k + 1)], aligned[k]) << k;
            ASSERT_FLOAT_EQ (im[static_cast<size_t> (k + 1)], aligned[fft->getSplitStride() + k]) << k;
        }

        std::vector<float> out (static_cast<size_t> (n + 1));
        fft->inverseSplit (re.data() + 1, im.data() + 1, out.data() + 1);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (out[static_cast<size_t> (i + 1)], n * x[static_cast<size_t> (i)], 1e-3f);
    }
}

TEST (RealFft, OrdersOutsideOneToFifteenAreRefused)
{
    // The first values outside the range on both sides, 0 and 16, and one further out on each.
    // create reports a refusal by returning null, so callers have to test the result before using
    // it.
    for (int order : { -1, 0, 16, 20 })
    {
        EXPECT_EQ (RealFft::create (order, RealFft::Implementation::fftw), nullptr) << order;
        EXPECT_EQ (RealFft::create (order, RealFft::Implementation::portable), nullptr) << order;
    }
}

TEST (RealFft, UnalignedBuffersGiveTheSameResultAsAlignedOnes)
{
    auto fft = RealFft::create (9, RealFft::Implementation::fftw);
    const int n = 512;
    const auto x = randomSignal (n, 7);

    auto aligned = allocateAlignedFloats (n + 2);
    fft->forward (x.data(), aligned.get());

    // The offset and the n + 2 floats of spectrum need 515 of these 516 floats.
    std::vector<float> storage (static_cast<size_t> (n + 4));
    std::vector<float> input (static_cast<size_t> (n + 1));
    std::copy (x.begin(), x.end(), input.begin() + 1);
    float* unalignedSpectrum = storage.data() + 1;
    fft->forward (input.data() + 1, unalignedSpectrum);

    // Runs over all n + 2 floats, which includes the imaginary parts of the DC and Nyquist bins.
    for (int i = 0; i < n + 2; ++i)
        ASSERT_FLOAT_EQ (unalignedSpectrum[i], aligned[i]) << i;

    std::vector<float> out (static_cast<size_t> (n + 1));
    fft->inverse (unalignedSpectrum, out.data() + 1);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (out[static_cast<size_t> (i + 1)], n * x[static_cast<size_t> (i)], 1e-3f);
}

// FFTW's planner, unlike its execute functions, is not thread-safe by default, so create has to
// keep concurrent planning apart. The four threads walk the same orders, which makes them ask for
// equal sizes at about the same time.
TEST (RealFft, PlansCanBeMadeFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // The threads count their failures here and the main thread asserts once. The counter must be
    // atomic because several threads may increment it together.
    std::atomic<int> failures{ 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&failures, t]
            {
                for (int order = 1; order <= 12; ++order)
                {
                    auto fft = RealFft::create (order, RealFft::Implementation::fftw);
                    // The null test comes first, as getSize is called through the pointer.
                    if (fft == nullptr || fft->getSize() != (1 << order))
                        ++failures;
                }
                (void) t;
            });
    // Joining comes before the counter is read, so the count is final; destroying a thread that is
    // still joinable would end the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ (failures.load(), 0);
}

TEST (IppFourierTransform, OrderOfASize)
{
    // Powers of two up to 32768 give their exponent and other sizes -1. 65536 is a power of two
    // but has order 16, one past the limit. Size 1 gives 0, not -1, although the test below shows
    // that the table does nothing for that size.
    const std::pair<int, int> cases[] = { { 1024, 10 }, { 1000, -1 }, { 65536, -1 }, { 32768, 15 },
                                          { 1, 0 },     { 2, 1 },     { 0, -1 },     { -8, -1 } };
    for (const auto& [size, order] : cases)
        EXPECT_EQ (IppFourierTransform::getOrder (size), order) << size;
}

TEST (IppFourierTransform, TransformsEveryPreparedSizeAndIgnoresOthers)
{
    // One table serves all sizes; the size is an argument of each call.
    IppFourierTransform table;

    for (int order = 1; order <= 15; ++order)
    {
        const int n = 1 << order;
        const auto x = randomSignal (n, 3);
        std::vector<float> spectrum (static_cast<size_t> (n + 2));
        std::vector<float> back (static_cast<size_t> (n));
        table.forward (x.data(), spectrum.data(), n);
        // FFTW's complex-to-real transforms may overwrite their input unless told to preserve it,
        // so a copy is taken before the inverse to show that the table keeps the spectrum.
        const auto kept = spectrum;
        table.inverse (spectrum.data(), back.data(), n);
        EXPECT_EQ (spectrum, kept) << "the table's inverse keeps its input";
        // Index 1 exists even in the smallest transform, where n is 2.
        EXPECT_NEAR (back[1], n * x[1], 1e-3f * n) << order;
    }

    // Size 1 has order 0 and size 3 is no power of two. These calls must return without writing,
    // so out keeps its starting values.
    float one[4] = { 5.0f, 6.0f, 7.0f, 8.0f };
    float out[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    table.forward (one, out, 1);
    table.forward (one, out, 3);
    table.inverse (one, out, 1);
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_EQ (out[3], 4.0f);
}

} // namespace
} // namespace vezu
