// Zero-latency convolution of one channel: small partitions at the head, large in the tail.
#include "modules/dsp/convolution/TwoStageConvolver.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace vezu
{
namespace
{

void copyFloats (float* dest, const float* src, int n) noexcept
{
    std::memcpy (dest, src, static_cast<size_t> (n) * sizeof (float));
}

} // namespace

// Builds up to three convolvers over consecutive segments. With H = 64, T = 1024 and 5000 samples,
// the head gets [0, 1024), the first tail [1024, 2048) and the background tail the remaining 2952
// samples.
bool TwoStageConvolver::init (int headBlockSize, int tailBlockSize, const float* impulse, int impulseLength,
                              RealFft::Implementation implementation)
{
    clearAll();
    implementationInUse = implementation;

    int length = impulse != nullptr ? std::max (impulseLength, 0) : 0;
    // Exact trailing zeros would only add partitions; an all-zero response leaves the convolver
    // empty and still succeeds.
    while (length > 0 && impulse[length - 1] == 0.0f)
        --length;

    if (length == 0)
        return true;

    // Sizes of 100 and 1000 become 128 and 1024. A tail size below the head's is raised to the
    // head block.
    const int h = std::clamp (juce::nextPowerOfTwo (std::max (headBlockSize, 2)), 2, 1 << 14);
    const int t = std::clamp (juce::nextPowerOfTwo (std::max (tailBlockSize, h)), h, 1 << 14);

    // With equal blocks the first tail costs a transform pair of its own for what one more
    // head partition does cheaper, so the head takes it over.
    const int headLength = std::min (length, h == t ? 2 * t : t);
    bool ok = head.init (h, impulse, headLength, implementation);

    // Both tails read the gathered block, so it is needed as soon as the head does not cover
    // everything.
    if (ok && length > headLength)
    {
        tailInput = allocateAlignedFloats (t);
        // False only for equal blocks, where the head already reaches 2 * t and the first tail
        // stays empty.
        if (headLength < 2 * t)
        {
            ok = firstTail.init (t, impulse + t, std::min (length - t, t), implementation);
            firstTailOutput = allocateAlignedFloats (t);
        }
    }

    if (ok && length > 2 * t)
    {
        ok = backgroundTail.init (t, impulse + 2 * t, length - 2 * t, implementation);
        backgroundInput = allocateAlignedFloats (t);
        backgroundOutput[0] = allocateAlignedFloats (t);
        backgroundOutput[1] = allocateAlignedFloats (t);
    }

    if (!ok)
    {
        // Drops the segments that did succeed, so no partial response is played.
        clearAll();
        return false;
    }

    // Set before clearState(), which takes the size of the buffers to clear from it.
    tailBlock = t;
    clearState();
    return true;
}

void TwoStageConvolver::clearAll()
{
    head.clearAll();
    firstTail.clearAll();
    backgroundTail.clearAll();
    tailBlock = 0;
    tailFill = 0;
    readBuffer = 0;
    tailInput.reset();
    firstTailOutput.reset();
    backgroundInput.reset();
    backgroundOutput[0].reset();
    backgroundOutput[1].reset();
}

void TwoStageConvolver::clearState() noexcept
{
    // A background step must not be writing while its buffers are cleared.
    if (hasBackgroundStage())
        waitForBackgroundProcessing();

    head.clearState();
    firstTail.clearState();
    backgroundTail.clearState();
    tailFill = 0;
    readBuffer = 0;

    // Buffers of segments that the response does not reach are null.
    for (auto* buffer : { &tailInput, &firstTailOutput, &backgroundInput, &backgroundOutput[0], &backgroundOutput[1] })
        if (*buffer != nullptr)
            std::memset (buffer->get(), 0, static_cast<size_t> (tailBlock) * sizeof (float));
}

void TwoStageConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (head.isEmpty())
    {
        if (numSamples > 0)
            std::memset (output, 0, static_cast<size_t> (numSamples) * sizeof (float));
        return;
    }

    const bool first = !firstTail.isEmpty();
    const bool background = hasBackgroundStage();

    // Without tails tailInput was never allocated, so the gathering loop must not run.
    if (!first && !background)
    {
        head.process (input, output, numSamples);
        return;
    }

    int done = 0;

    // Each pass ends at the latest where the tail block is full, so tails are computed at fixed
    // input positions whatever the call length.
    while (done < numSamples)
    {
        const int n = std::min (numSamples - done, tailBlock - tailFill);
        const float* in = input + done;
        float* out = output + done;

        // Gather before the head writes: input and output may be the same memory.
        copyFloats (tailInput.get() + tailFill, in, n);
        head.process (in, out, n);

        if (first)
        {
            // Computed when the previous tail block was completed, so it sounds one block after
            // its input, which equals its offset T in the response.
            const float* firstOut = firstTailOutput.get() + tailFill;
            for (int i = 0; i < n; ++i)
                out[i] += firstOut[i];
        }

        if (background)
        {
            const float* back = backgroundOutput[readBuffer].get() + tailFill;
            for (int i = 0; i < n; ++i)
                out[i] += back[i];
        }

        tailFill += n;
        done += n;

        if (tailFill == tailBlock)
        {
            // Has to finish here, as its output is played from the next sample on.
            if (first)
                firstTail.process (tailInput.get(), firstTailOutput.get(), tailBlock);

            if (background)
            {
                // The step started one block ago must be done before the swap, because
                // doBackgroundProcessing() derives its target buffer from readBuffer.
                waitForBackgroundProcessing();
                // A block begun at sample 0 is handed over at T and becomes audible at 2T, the
                // offset of the background tail. This holds even when the hook computes at once.
                readBuffer = 1 - readBuffer;
                // tailInput is refilled from the next sample on, so the background step needs its
                // own copy.
                copyFloats (backgroundInput.get(), tailInput.get(), tailBlock);
                // Comes last, once the input copy and readBuffer are settled for the step.
                startBackgroundProcessing();
            }

            tailFill = 0;
        }
    }
}

// Runs on the thread the start hook chooses and relies on readBuffer and backgroundInput staying
// unchanged until the wait hook has returned.
void TwoStageConvolver::doBackgroundProcessing() noexcept
{
    if (!hasBackgroundStage())
        return;

    // Written into the buffer that is not being played; the swap happens after the wait hook.
    backgroundTail.process (backgroundInput.get(), backgroundOutput[1 - readBuffer].get(), tailBlock);
}

} // namespace vezu
