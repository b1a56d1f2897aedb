// Partitioned convolvers against direct convolution, and the background tail handshake.
#include "support/TestSignals.h"
#include "dsp/convolution/MultithreadedConvolver.h"
#include "dsp/convolution/PartitionedConvolver.h"
#include "dsp/convolution/UniformConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vezu
{
namespace
{

using test::randomSignal;

// The reference takes h.size() multiplications per output sample and stops at x.size() outputs, so
// the tail after the input ends is dropped, as it is in a block-wise run. Input before the first
// sample counts as silence.
std::vector<float> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<float> y (x.size(), 0.0f);
    for (size_t n = 0; n < x.size(); ++n)
    {
        // Summing in double keeps the reference's own rounding far below the float tolerances it
        // is compared under. The bound k <= n also stops the unsigned n - k from wrapping: at n =
        // 2 the sum is h[0]*x[2] + h[1]*x[1] + h[2]*x[0].
        double sum = 0.0;
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            sum += static_cast<double> (h[k]) * x[n - k];
        y[n] = static_cast<float> (sum);
    }
    return y;
}

// Feeds the signal in calls of varying length, as hosts and block splitters do.
template <class Convolver>
std::vector<float> runInIrregularCalls (Convolver& c, const std::vector<float>& x, int maxCall)
{
    std::vector<float> y (x.size());
    // With maxCall 64 the calls are 1, 64, 3, 33, 64 and 7 samples, 172 in a round, so call
    // boundaries keep moving against a block grid of 64.
    const int pattern[] = { 1, maxCall, 3, maxCall / 2 + 1, maxCall, 7 };
    size_t pos = 0;
    for (int i = 0; pos < x.size(); ++i)
    {
        // The lower bound of 1 keeps each call non-empty, and the upper bound cuts the last call
        // to what is left, so neither buffer is overrun.
        const int n = std::min<int> (std::max (1, pattern[i % 6]), static_cast<int> (x.size() - pos));
        c.process (x.data() + pos, y.data() + pos, n);
        pos += static_cast<size_t> (n);
    }
    return y;
}

struct ConvolutionCase
{
    int maxCall; // the longest call
    int maxBlock;
    int impulseLength;
    RealFft::Implementation implementation;
    // Cases with long responses override this. In each case listed below the signal is longer than
    // the response, so the last coefficient also reaches the output.
    int signalLength = 3000;
};

class PartitionedAgainstDirect : public ::testing::TestWithParam<ConvolutionCase>
{
};

TEST_P (PartitionedAgainstDirect, OutputEqualsDirectConvolutionWithoutLatency)
{
    const auto c = GetParam();
    const auto h = randomSignal (c.impulseLength, 11);
    const auto x = randomSignal (c.signalLength, 5);

    PartitionedConvolver convolver;
    ASSERT_TRUE (convolver.init (c.maxBlock, h.data(), c.impulseLength, c.implementation));
    // Ties the convolver to the static planner: the plan checks further down only say something
    // about real convolvers if init builds the same number of stages.
    EXPECT_EQ (convolver.getNumStages(), PartitionedConvolver::planStages (c.maxBlock, c.impulseLength).numStages);

    const auto expected = directConvolution (x, h);
    const auto actual = runInIrregularCalls (convolver, x, c.maxCall);
    // Samples are compared at equal indices, so a delay of even one sample fails. Rounding errors
    // of many random products grow roughly with the square root of their number, hence the scaled
    // tolerance: 2e-4 for a response of 1 sample, 2e-4 * 32 = 6.4e-3 for 1024.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], 2e-4f * std::sqrt (static_cast<float> (c.impulseLength)))
            << "sample " << i;
}

// Lengths 100, 128 and 129 with a block of 64 end inside the second block, exactly on its end and
// one sample past it. Blocks of 100 and calls of 30 or 997 cover sizes that are not powers of two.
INSTANTIATE_TEST_SUITE_P (Partitionings, PartitionedAgainstDirect,
                          ::testing::Values (ConvolutionCase{ 64, 64, 1, RealFft::Implementation::fftw },
                                             ConvolutionCase{ 64, 1024, 1024, RealFft::Implementation::fftw },
                                             ConvolutionCase{ 16, 64, 100, RealFft::Implementation::fftw },
                                             ConvolutionCase{ 16, 64, 128, RealFft::Implementation::portable },
                                             ConvolutionCase{ 16, 64, 129, RealFft::Implementation::fftw },
                                             ConvolutionCase{ 32, 128, 1000, RealFft::Implementation::fftw },
                                             ConvolutionCase{ 32, 128, 1000, RealFft::Implementation::portable },
                                             ConvolutionCase{ 30, 100, 777, RealFft::Implementation::fftw },
                                             ConvolutionCase{ 512, 512, 1500, RealFft::Implementation::portable },
                                             // Several growing stages, each played past its start.
                                             ConvolutionCase{ 8, 1024, 6000, RealFft::Implementation::fftw, 9000 },
                                             ConvolutionCase{ 16, 2048, 7001, RealFft::Implementation::portable, 9000 },
                                             ConvolutionCase{ 2, 256, 3000, RealFft::Implementation::portable, 4000 },
                                             ConvolutionCase{ 997, 8192, 20000, RealFft::Implementation::fftw,
                                                              24000 }));

// Every plan covers the response: a direct head, then contiguous stages of growing powers of
// two, the first starting at its block and each later one at twice its block.
TEST (PartitionedConvolver, PlansCoverTheResponseWithGrowingStages)
{
    // The lengths include responses shorter than the block (7 against 50, 1 against 8192), an
    // exact power of two and one that is no multiple of a usual block (20045).
    const struct
    {
        int maxBlock, length;
    } cases[] = { { 8192, 20000 }, { 8192, 1024 },     { 8192, 20045 },  { 8192, 200000 }, { 64, 5000 },
                  { 50, 7 },       { 16384, 1 << 22 }, { 1024, 300000 }, { 8192, 1 } };

    for (const auto& c : cases)
    {
        const auto plan = PartitionedConvolver::planStages (c.maxBlock, c.length);
        ASSERT_GT (plan.directLength, 0);
        // start is the first coefficient not covered yet. If a plan has no stages, the loop is
        // skipped and the final check demands that the direct head alone is as long as the
        // response.
        int start = plan.directLength;
        for (int k = 0; k < plan.numStages; ++k)
        {
            const int block = plan.blockSizes[static_cast<size_t> (k)];
            const int end = plan.ends[static_cast<size_t> (k)];
            // A power of two has a single bit set, so clearing its lowest bit leaves zero: 128 &
            // 127 is 0, while 96 & 95 is 64.
            EXPECT_EQ (block & (block - 1), 0) << c.length << " stage " << k;
            // For example, with blocks of 64 and then 256, the direct head covers 0 to 63, the
            // first stage runs from 64 to 511 in seven partitions, and the second starts at 512.
            EXPECT_EQ (start, k == 0 ? block : 2 * block) << "a stage is due when its input is, stage " << k;
            if (k > 0)
            {
                EXPECT_GT (block, plan.blockSizes[static_cast<size_t> (k - 1)]);
            }
            EXPECT_GT (end, start);
            if (k + 1 < plan.numStages)
            {
                // Only the last stage may end inside a partition, since the response length is
                // arbitrary. A partial partition earlier would leave a gap or an overlap before
                // the next stage.
                EXPECT_EQ ((end - start) % block, 0) << "whole partitions up to the next stage";
            }
            start = end;
        }
        EXPECT_EQ (start, c.length) << "the last stage ends with the response";
        // Blocks grow from stage to stage, so bounding the last one bounds them all. The inner max
        // keeps the index at 0 for a plan without stages.
        EXPECT_LE (plan.blockSizes[static_cast<size_t> (std::max (plan.numStages - 1, 0))], std::max (16, c.maxBlock));
    }

    // A long response keeps its first stage short.
    for (int length : { 20000, 1 << 20 })
    {
        const auto plan = PartitionedConvolver::planStages (8192, length);
        // The first stage starts at its own block size, so this is its count of whole partitions:
        // a block of 64 ending at 2112 gives (2112 - 64) / 64 = 32, the most allowed.
        EXPECT_LE ((plan.ends[0] - plan.blockSizes[0]) / plan.blockSizes[0], 32) << length;
    }
}

// However the input is cut into calls, every transform sees the same blocks: the output is
// the same to the last bit (a limiter after the convolution would amplify any difference).
TEST (PartitionedConvolver, TheOutputDoesNotDependOnTheLengthOfTheCalls)
{
    const auto h = randomSignal (20000, 6);
    const auto x = randomSignal (30000, 8);

    std::vector<float> reference;
    for (int call : { 1, 64, 512, 997 })
    {
        // A new convolver for each call length means that no history from the previous run can
        // enter the comparison.
        PartitionedConvolver convolver;
        ASSERT_TRUE (convolver.init (8192, h.data(), 20000, RealFft::Implementation::portable));
        std::vector<float> y (x.size());
        for (size_t pos = 0; pos < x.size(); pos += static_cast<size_t> (call))
        {
            // Of the 30000 samples, calls of 64 leave a last one of 48 and calls of 997 a last one
            // of 90, so short final calls are compared too.
            const int n = std::min<int> (call, static_cast<int> (x.size() - pos));
            convolver.process (x.data() + pos, y.data() + pos, n);
        }

        // The run with one-sample calls comes first and becomes the reference for the others.
        if (reference.empty())
            reference = y;
        else
            ASSERT_EQ (y, reference) << "calls of " << call;
    }
}

TEST (PartitionedConvolver, InPlaceProcessingAndClearingKeepTheResponse)
{
    const auto h = randomSignal (600, 2);
    const auto x = randomSignal (1200, 3);
    PartitionedConvolver convolver;
    convolver.init (128, h.data(), 600, RealFft::Implementation::fftw);

    auto inPlace = x;
    // One call of 1200 samples, far above the 128 given to init, with output over input: the
    // convolver must take in each input sample before it writes over it.
    convolver.process (inPlace.data(), inPlace.data(), 1200);
    const auto expected = directConvolution (x, h);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (inPlace[i], expected[i], 1e-3f) << i;

    // The response reaches back 599 samples, so without this reset the end of the first run would
    // sound in the start of the second. The coefficients have to survive it.
    convolver.clearState();
    std::vector<float> again (x.size());
    convolver.process (x.data(), again.data(), 1200);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (again[i], expected[i], 1e-3f) << "after clearState, sample " << i;

    // Unlike clearState, this also discards the response. The buffer still holds the previous
    // output, so process has to write zeros and not just return.
    convolver.clearAll();
    convolver.process (x.data(), again.data(), 1200);
    EXPECT_TRUE (std::all_of (again.begin(), again.end(), [] (float v) { return v == 0.0f; }));
}

TEST (UniformConvolver, EmptyOrSilentResponsesOutputSilence)
{
    const std::vector<float> silent (300, 0.0f);
    // A null pointer with a length of 300 and an all-zero response must both initialise
    // successfully and count as empty.
    for (const float* ir : { static_cast<const float*> (nullptr), silent.data() })
    {
        UniformConvolver c;
        ASSERT_TRUE (c.init (64, ir, 300, RealFft::Implementation::fftw));
        EXPECT_TRUE (c.isEmpty());
        // Filled with ones so that a process call that leaves the output untouched fails the
        // check.
        std::vector<float> out (100, 1.0f);
        const auto x = randomSignal (100, 1);
        c.process (x.data(), out.data(), 100);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return v == 0.0f; }));
    }
}

TEST (MultithreadedConvolver, ABackgroundThreadGivesTheSameOutputAsComputingInPlace)
{
    const auto h = randomSignal (60000, 4);
    const auto x = randomSignal (40000, 9);

    // Declared before the two convolvers and therefore destroyed after them, so the thread
    // outlives the object attached to it.
    MultithreadedConvolver::BackgroundThread thread;
    MultithreadedConvolver::Ptr inPlace (new MultithreadedConvolver());
    MultithreadedConvolver::Ptr threaded (new MultithreadedConvolver());
    inPlace->init (8192, h.data(), 60000, RealFft::Implementation::fftw);
    threaded->init (8192, h.data(), 60000, RealFft::Implementation::fftw);
    ASSERT_GE (threaded->getNumStages(), 3) << "several stages share the worker";

    EXPECT_FALSE (thread.isThreadRunning());
    // Attaching the first user is what starts the thread; the checks before and after pin that
    // down.
    threaded->attachBackgroundThread (&thread);
    EXPECT_TRUE (thread.isThreadRunning());
    EXPECT_EQ (thread.getNumUsers(), 1);

    std::vector<float> a (x.size()), b (x.size());
    for (size_t pos = 0; pos < x.size(); pos += 8)
    {
        inPlace->process (x.data() + pos, a.data() + pos, 8);
        threaded->process (x.data() + pos, b.data() + pos, 8);
    }
    // Exact equality, with no tolerance: the worker may change where a tail step is computed, but
    // not its arithmetic or the sample at which its result is due.
    EXPECT_EQ (a, b);

    threaded->attachBackgroundThread (nullptr);
    EXPECT_EQ (thread.getNumUsers(), 0);
    EXPECT_TRUE (thread.isThreadRunning()) << "detaching leaves the thread running";
}

TEST (MultithreadedConvolver, AConvolverDroppedWhileItsRequestWaitsIsDestroyedByTheThread)
{
    // The counter covers the whole process, so the test compares against its starting value and
    // not against zero.
    const int before = MultithreadedConvolver::getNumLiveInstances();
    {
        MultithreadedConvolver::BackgroundThread thread;
        {
            const auto h = randomSignal (600, 4);
            MultithreadedConvolver::Ptr c (new MultithreadedConvolver());
            c->init (64, h.data(), 600, RealFft::Implementation::fftw);
            c->attachBackgroundThread (&thread);
            const auto x = randomSignal (64, 1);
            std::vector<float> y (64);
            c->process (x.data(), y.data(), 64); // queues one tail step
            // A null entry is accepted and reported as success. The scope then ends and drops the
            // test's own reference while the request may still be waiting.
            EXPECT_TRUE (thread.addToReleaseList (nullptr));
        }

        // Polls for at most 4000 * 5 ms = 20 s and stops as soon as the count is back, so a slow
        // machine delays the test without failing it.
        for (int i = 0; i < 4000 && MultithreadedConvolver::getNumLiveInstances() != before; ++i)
            juce::Thread::sleep (5);
        EXPECT_EQ (MultithreadedConvolver::getNumLiveInstances(), before);
    }
    // Checked again once the thread is gone: its shutdown must not destroy the convolver a second
    // time.
    EXPECT_EQ (MultithreadedConvolver::getNumLiveInstances(), before);
}

TEST (MultithreadedConvolver, DestroyingTheThreadWithQueuedRequestsDropsThem)
{
    const int before = MultithreadedConvolver::getNumLiveInstances();
    {
        MultithreadedConvolver::Ptr c (new MultithreadedConvolver());
        auto thread = std::make_unique<MultithreadedConvolver::BackgroundThread>();
        // The same convolver is queued ten times, and each duplicate request must be accepted.
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE (thread->pushRequest (c.get()));
        EXPECT_TRUE (thread->addToReleaseList (c));
        thread.reset();
        // One reference, the test's own, proves that the destroyed thread gave back what it held
        // for the queued requests and for the release list.
        EXPECT_EQ (c->getReferenceCount(), 1);
    }
    EXPECT_EQ (MultithreadedConvolver::getNumLiveInstances(), before);
}

} // namespace
} // namespace vezu
