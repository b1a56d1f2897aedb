// Zero-latency uniformly partitioned FFT convolution of one channel.
#include "dsp/convolution/UniformConvolver.h"

#include "dsp/convolution/SpectrumMultiply.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace vezu
{
namespace
{

void clearFloats (float* p, int n) noexcept
{
    if (p != nullptr && n > 0)
        std::memset (p, 0, static_cast<size_t> (n) * sizeof (float));
}

} // namespace

// The old response is dropped first and numPartitions is set last, so a failed FFT leaves an empty
// convolver that outputs silence.
bool UniformConvolver::init (int newBlockSize, const float* impulse, int impulseLength,
                             RealFft::Implementation implementation)
{
    clearAll();

    // The inner max lifts zero and negative sizes to 2 before rounding: 48 becomes 64, and 20000
    // becomes 32768 and is then clamped to 16384.
    const int b = std::clamp (juce::nextPowerOfTwo (std::max (newBlockSize, 2)), 2, 1 << 14);
    int length = impulse != nullptr ? std::max (impulseLength, 0) : 0;

    // Trailing silence costs partitions without changing the result.
    while (length > 0 && impulse[length - 1] == 0.0f)
        --length;

    // A missing or all-zero response is a valid empty convolver, not a failure.
    if (length == 0)
        return true;

    int order = 0;
    // Finds the exponent of the 2B transform: a block of 512 needs 1024 points, order 10.
    while ((1 << order) < 2 * b)
        ++order;

    fft = RealFft::create (order, implementation);
    if (fft == nullptr)
        return false;

    blockSize = b;
    stride = fft->getSplitStride();
    spectrumFloats = 2 * stride;
    // Rounds up, so 1000 taps in blocks of 512 make two partitions, the second holding 488 taps
    // and zeros.
    const int partitions = (length + b - 1) / b;

    partitionSpectra = allocateAlignedFloats (partitions * spectrumFloats);
    segmentSpectra = allocateAlignedFloats (partitions * spectrumFloats);
    inputBlock = allocateAlignedFloats (2 * b);
    currentSpectrum = allocateAlignedFloats (spectrumFloats);
    history = allocateAlignedFloats (spectrumFloats);
    sum = allocateAlignedFloats (spectrumFloats);
    timeOutput = allocateAlignedFloats (2 * b);
    overlap = allocateAlignedFloats (b);
    // Sized here so that finishBlock() can fill it on the audio thread without allocating.
    olderSegments.assign (static_cast<size_t> (partitions), nullptr);

    // Scaling the response once spares process() a scaling after every inverse transform.
    const float scale = 1.0f / static_cast<float> (2 * b);
    for (int p = 0; p < partitions; ++p)
    {
        // inputBlock serves as scratch space here. Clearing it whole removes the previous
        // partition's taps, which a shorter last partition would not overwrite.
        clearFloats (inputBlock.get(), 2 * b);
        const int n = std::min (b, length - p * b);
        for (int i = 0; i < n; ++i)
            inputBlock[i] = impulse[p * b + i] * scale;
        float* spectrum = spectrumAt (partitionSpectra, p);
        fft->forwardSplit (inputBlock.get(), spectrum, spectrum + stride);
    }

    // Must be set before clearState(), which returns early at zero partitions and would leave
    // response taps in inputBlock.
    numPartitions = partitions;
    clearState();
    return true;
}

void UniformConvolver::clearAll()
{
    numPartitions = 0;
    blockSize = 0;
    stride = 0;
    spectrumFloats = 0;
    fill = 0;
    newestSegment = 0;
    fft.reset();
    partitionSpectra.reset();
    segmentSpectra.reset();
    inputBlock.reset();
    currentSpectrum.reset();
    history.reset();
    sum.reset();
    timeOutput.reset();
    overlap.reset();
    olderSegments.clear();
    olderSegments.shrink_to_fit();
}

void UniformConvolver::clearState() noexcept
{
    if (numPartitions == 0)
        return;

    fill = 0;
    newestSegment = 0;
    // currentSpectrum, sum and timeOutput need no clearing, since each piece rewrites them before
    // reading them.
    clearFloats (segmentSpectra.get(), numPartitions * spectrumFloats);
    clearFloats (inputBlock.get(), 2 * blockSize);
    clearFloats (history.get(), spectrumFloats);
    clearFloats (overlap.get(), blockSize);
}

void UniformConvolver::copyStateFrom (const UniformConvolver& other) noexcept
{
    jassert (other.blockSize == blockSize && other.numPartitions == numPartitions && other.stride == stride);
    if (numPartitions == 0 || other.numPartitions != numPartitions || other.stride != stride)
        return;

    const auto copy = [] (AlignedFloats& dest, const AlignedFloats& src, int n)
    { std::memcpy (dest.get(), src.get(), static_cast<size_t> (n) * sizeof (float)); };

    // Only what carries over between calls is copied; the response spectra stay this convolver's
    // own.
    fill = other.fill;
    newestSegment = other.newestSegment;
    copy (segmentSpectra, other.segmentSpectra, numPartitions * spectrumFloats);
    copy (inputBlock, other.inputBlock, 2 * blockSize);
    copy (history, other.history, spectrumFloats);
    copy (overlap, other.overlap, blockSize);
}

void UniformConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (numPartitions == 0)
    {
        clearFloats (output, numSamples);
        return;
    }

    int done = 0;
    while (done < numSamples)
    {
        // No piece crosses a block boundary. With B = 512 and fill = 300, a call of 400 samples
        // runs as 212 and then 188. finishBlock() resets a full block, so n is at least 1 here.
        const int n = std::min (numSamples - done, blockSize - fill);
        processPiece (input + done, output + done, n);
        done += n;
    }
}

void UniformConvolver::processPiece (const float* input, float* output, int numSamples) noexcept
{
    // The input is copied before output is written, which makes in-place calls work.
    std::memcpy (inputBlock.get() + fill, input, static_cast<size_t> (numSamples) * sizeof (float));
    // The whole block is transformed again for each piece, with zeros where samples are still to
    // come. B samples against B taps fit into 2B points, so nothing wraps around.
    fft->forwardSplit (inputBlock.get(), currentSpectrum.get(), currentSpectrum.get() + stride);

    // Only the first partition meets the unfinished block. The result goes to sum because history
    // must survive for the block's later pieces.
    spectrum::multiplyAdd (sum.get(), history.get(), currentSpectrum.get(), partitionSpectra.get(), stride);
    fft->inverseSplit (sum.get(), sum.get() + stride, timeOutput.get());

    // Samples before fill were delivered by earlier pieces, and later input cannot change them.
    // overlap adds the tail of the previous block.
    juce::FloatVectorOperations::add (output, timeOutput.get() + fill, overlap.get() + fill, numSamples);

    fill += numSamples;
    if (fill == blockSize)
        finishBlock();
}

void UniformConvolver::finishBlock() noexcept
{
    const auto spectrumBytes = static_cast<size_t> (spectrumFloats) * sizeof (float);

    // The finished block joins the history; its second half overlaps the next block.
    newestSegment = (newestSegment + 1) % numPartitions;
    // The piece that filled the block has just transformed all of it, so currentSpectrum is
    // complete and can be stored as it is.
    std::memcpy (spectrumAt (segmentSpectra, newestSegment), currentSpectrum.get(), spectrumBytes);
    std::memcpy (overlap.get(), timeOutput.get() + blockSize, static_cast<size_t> (blockSize) * sizeof (float));

    // Everything but the next block's own product can be summed now, once per block: partition
    // k takes the segment k - 1 blocks older than the newest.
    for (int k = 1; k < numPartitions; ++k)
    {
        // Adding numPartitions keeps the remainder from going negative: with 4 partitions, newest
        // 0 and k = 2, the index is 3.
        const int segment = (newestSegment - (k - 1) + numPartitions) % numPartitions;
        olderSegments[static_cast<size_t> (k - 1)] = spectrumAt (segmentSpectra, segment);
    }
    // With a single partition there is no second spectrum to read, and history stays at the zeros
    // from clearState().
    if (numPartitions > 1)
        spectrum::sumOfProducts (history.get(), olderSegments.data(), spectrumAt (partitionSpectra, 1),
                                 numPartitions - 1, stride);

    // The second half is still zero, as pieces write only the first. Samples left in the first
    // half would leak into the next block's transforms.
    clearFloats (inputBlock.get(), blockSize);
    fill = 0;
}

} // namespace vezu
