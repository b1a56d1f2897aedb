// Zero-latency convolution of one channel with partitions that grow along the response.
#pragma once

#include "modules/dsp/convolution/UniformConvolver.h"

#include <array>
#include <atomic>

namespace vezu
{

/** Design: the response is cut into stages, each a uniformly partitioned convolver.
    - Stage 0, the head: partitions of the head block H from sample 0 on, computed in every
      process() call without latency.
    - Stage k >= 1: partitions of a block B_k (powers of two, growing) from sample 2 B_k on.
      When a block of B_k input samples is complete, its product with the stage's segment is
      due only one block later (the offset of 2 B_k), so it can be computed during that block,
      on another thread: a subclass may run doBackgroundProcessing() there, and the result is
      played from the other half of a double buffer during the following block.
    A long response at a small block thus needs only a few head partitions and a few large
    transforms; planStages() picks the sizes that an estimate of the work per sample finds
    cheapest. The base class computes the stages inside the start hook.

    Threads: init(), clearAll() allocate (non-audio thread). process() and clearState() run on
    the audio thread; doBackgroundProcessing() on any thread, also on two at once (a stage is
    claimed atomically, so each request is computed once). */
class PartitionedConvolver
{
public:
    static constexpr int maxStages = 16;

    struct Plan
    {
        int numStages = 0;
        std::array<int, maxStages> blockSizes{}; // stage k covers [start k, end k)
        std::array<int, maxStages> ends{};       // start 0 is 0, start k is 2 * blockSizes[k]
    };

    /** Head block and largest block are rounded up to powers of two (at least 2, at most 2^14;
        the largest at least the head). An empty response gives no stage. */
    static Plan planStages (int headBlockSize, int maxBlockSize, int impulseLength) noexcept;

    PartitionedConvolver() = default;
    virtual ~PartitionedConvolver() = default;

    /** Returns false when an FFT could not be made (the convolver is then empty). */
    bool init (int headBlockSize, int maxBlockSize, const float* impulse, int impulseLength,
               RealFft::Implementation implementation);

    /** Output silence from now on. */
    void clearAll();

    /** Clears the signal history and pending stage results, keeps the response. */
    void clearState() noexcept;

    /** output receives the convolution of input (in place is allowed). Any length. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Computes every stage whose input block has been handed over and is not computed yet. */
    void doBackgroundProcessing() noexcept;

    bool hasBackgroundStage() const noexcept { return numStages > 1; }
    bool isEmpty() const noexcept { return head().isEmpty(); }
    int getNumStages() const noexcept { return numStages; }
    int getStageBlockSize (int stage) const noexcept;
    int getHeadBlockSize() const noexcept { return head().getBlockSize(); }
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

    const UniformConvolver& head() const noexcept { return stages[0].convolver; }
    void waitForStage (Stage& stage) noexcept;

    std::array<Stage, maxStages> stages;
    int numStages = 0;
    RealFft::Implementation implementationInUse = RealFft::Implementation::fftw;

    int smallestStageBlock = 0; // of the stages after the head
    int phase = 0;              // samples into the largest block
    AlignedFloats history;      // the last largest-block input samples, at their phase
};

} // namespace vezu
