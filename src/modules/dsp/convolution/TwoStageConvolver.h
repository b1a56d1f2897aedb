// Zero-latency convolution of one channel: small partitions at the head, large in the tail.
#pragma once

#include "modules/dsp/convolution/UniformConvolver.h"

namespace vezu
{

/** Design: the response is cut into three segments.
    - [0, T): the head, with partitions of the head block H, computed in every process() call
      without latency;
    - [T, 2T): the first tail, with partitions of the tail block T, computed in place when a
      tail block of input is complete; its result is due one tail block later, which its
      offset of T absorbs;
    - [2T, end): the background tail, also with partitions of T. Its offset of 2T leaves one
      whole tail block for the computation, so a subclass may run doBackgroundProcessing() on
      another thread between startBackgroundProcessing() and waitForBackgroundProcessing().
    With equal head and tail blocks the head covers [0, 2T) itself.
    The base class computes the background step inside the start hook.

    Threads: init(), clearAll() allocate (non-audio thread). process() and clearState() run on
    the audio thread; doBackgroundProcessing() on whichever thread the hooks hand it to. */
class TwoStageConvolver
{
public:
    TwoStageConvolver() = default;
    virtual ~TwoStageConvolver() = default;

    /** Head and tail blocks are rounded up to powers of two; the tail block is at least the
        head block. Returns false when an FFT could not be made (the convolver is then empty). */
    bool init (int headBlockSize, int tailBlockSize, const float* impulse, int impulseLength,
               RealFft::Implementation implementation);

    /** Output silence from now on. */
    void clearAll();

    /** Clears the signal history and pending tail results, keeps the response. */
    void clearState() noexcept;

    /** output receives the convolution of input (in place is allowed). Any length. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Computes the background tail of the last gathered tail block. */
    void doBackgroundProcessing() noexcept;

    bool hasBackgroundStage() const noexcept { return !backgroundTail.isEmpty(); }
    bool isEmpty() const noexcept { return head.isEmpty(); }
    int getHeadBlockSize() const noexcept { return head.getBlockSize(); }
    int getTailBlockSize() const noexcept { return tailBlock; }
    RealFft::Implementation getImplementation() const noexcept { return implementationInUse; }

protected:
    /** Audio thread: a tail block is ready for doBackgroundProcessing(). */
    virtual void startBackgroundProcessing() { doBackgroundProcessing(); }

    /** Audio thread: returns once the last started background step has finished. */
    virtual void waitForBackgroundProcessing() {}

private:
    UniformConvolver head;
    UniformConvolver firstTail;
    UniformConvolver backgroundTail;
    RealFft::Implementation implementationInUse = RealFft::Implementation::fftw;

    int tailBlock = 0;
    int tailFill = 0;
    int readBuffer = 0;

    AlignedFloats tailInput;           // the tail block being gathered
    AlignedFloats firstTailOutput;     // played during the current tail block
    AlignedFloats backgroundInput;     // the block the background step works on
    AlignedFloats backgroundOutput[2]; // one is played while the other is computed
};

} // namespace vezu
