// Zero-latency convolution of one channel with partitions that grow along the response.
#pragma once

#include "dsp/convolution/UniformConvolver.h"

#include <array>
#include <atomic>

namespace vezu
{

/** Design: the response is cut into a direct head and stages of uniformly partitioned FFT
    convolution, none of which depends on how the input is split into calls.
    - The direct head: the first B_0 taps as an FIR filter, sample by sample, without latency.
    - Stage 0: partitions of B_0 from sample B_0 on. When a block of B_0 input samples is
      complete, its product is due at once (the offset of one block absorbs the block), so
      it is computed in place at the block boundary and played during the next block.
    - Stage k >= 1: partitions of a block B_k (powers of two, growing) from sample 2 B_k on.
      Its product is due only one block after its input block is complete, so it can be
      computed during that block, on another thread: for blocks of 2048 and more a subclass
      may run doBackgroundProcessing() there (smaller ones are computed in place, where they
      cost less than the hand-over), and the result is played from the other half of a double
      buffer during the following block.
    Every transform thus sees whole blocks at fixed positions of the signal, and the output is
    the same, to the last bit, whatever the host's block size. planStages() picks the sizes
    that an estimate of the work per sample finds cheapest. The base class computes the
    stages after the first inside the start hook.

    Threads: init(), clearAll() allocate (non-audio thread). process() and clearState() run on
    the audio thread; doBackgroundProcessing() on any thread, also on two at once (a stage is
    claimed atomically, so each request is computed once). */
class PartitionedConvolver
{
public:
    static constexpr int maxStages = 16;

    struct Plan
    {
        int directLength = 0; // taps of the direct head
        int numStages = 0;
        std::array<int, maxStages> blockSizes{}; // stage k covers [start k, end k)
        std::array<int, maxStages> ends{};       // start 0 is blockSizes[0], start k is 2 * blockSizes[k]
    };

    /** The largest block is rounded up to a power of two, at least 16 and at most 2^14. */
    static Plan planStages (int maxBlockSize, int impulseLength) noexcept;

    PartitionedConvolver() = default;
    virtual ~PartitionedConvolver() = default;

    /** Returns false when an FFT could not be made (the convolver is then empty). */
    bool init (int maxBlockSize, const float* impulse, int impulseLength, RealFft::Implementation implementation);

    /** Output silence from now on. */
    void clearAll();

    /** Clears the signal history and pending stage results, keeps the response. */
    void clearState() noexcept;

    /** Takes over the signal state of a convolver initialised with the same response and block
        size: from here on both give the same output for the same input. Waits for the stages
        either has handed to another thread. Allocation-free. */
    void copyStateFrom (const PartitionedConvolver& other) noexcept;

    /** output receives the convolution of input (in place is allowed). Any length. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Computes every stage whose input block has been handed over and is not computed yet. */
    void doBackgroundProcessing() noexcept;

    bool hasBackgroundStage() const noexcept { return numStages > 1; }
    bool isEmpty() const noexcept { return directLength == 0; }
    int getNumStages() const noexcept { return numStages; }
    int getStageBlockSize (int stage) const noexcept;
    int getDirectLength() const noexcept { return directLength; }
    RealFft::Implementation getImplementation() const noexcept { return implementationInUse; }

    /** True while a stage's computation has been requested and has not finished. Any thread. */
    bool isAnyStagePending() const noexcept;

protected:
    /** Audio thread: one or more stages are ready for doBackgroundProcessing(). */
    virtual void startBackgroundProcessing() { doBackgroundProcessing(); }

private:
    enum StageState
    {
        idle,
        requested,
        computing
    };

    struct Stage
    {
        UniformConvolver convolver;
        int blockSize = 0;
        AlignedFloats input;     // the block handed to the computation
        AlignedFloats output[2]; // one is played while the other is computed
        int readBuffer = 0;      // audio thread only
        int writeBuffer = 1;     // set before the request, read by the computation
        std::atomic<int> state{ idle };
    };

    // The convolution kit's waitForBackgroundProcessing waits for the whole tail; these stages
    // are waited for one at a time, where their buffers are read or cleared.
    static void waitForStage (const Stage& stage) noexcept;
    void processDirect (const float* input, float* output, int numSamples) noexcept;

    std::array<Stage, maxStages> stages;
    int numStages = 0;
    RealFft::Implementation implementationInUse = RealFft::Implementation::fftw;

    // The direct head: taps reversed, over a line of the last directLength - 1 input samples
    // followed by the current piece; vectorised across output samples, each of which sums its
    // taps in the same order wherever it falls in a piece.
    int directLength = 0;
    int directPiece = 0; // the longest piece
    AlignedFloats directTaps;
    AlignedFloats directLine;
    AlignedFloats directOutput;

    int phase = 0;         // samples into the largest block
    AlignedFloats history; // the last largest-block input samples, at their phase
};

} // namespace vezu
