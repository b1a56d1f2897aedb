// Zero-latency uniformly partitioned FFT convolution of one channel.
#pragma once

#include "runtime/fft/RealFft.h"

#include <memory>
#include <vector>

namespace vezu
{

/** Uniformly partitioned overlap-add convolution with partitions of the block size B and
    transforms of 2B. It has no latency: every process() call transforms the block gathered
    so far, so output sample i depends on input samples up to i. Calls of exactly B samples
    cost one forward and one inverse transform plus one spectrum product per partition.

    Spectra are split (see SpectrumMultiply.h): the multiply-adds run over whole vectors.

    Threads: init() allocates and plans (non-audio thread). process() and clearState() are
    allocation-free; one thread at a time. */
class UniformConvolver
{
public:
    UniformConvolver() = default;

    /** blockSize is rounded up to a power of two (at least 2, at most 2^14). An empty
        response makes process() output silence. Returns false when the FFT is unavailable. */
    bool init (int blockSize, const float* impulse, int impulseLength, RealFft::Implementation implementation);

    /** Drops the response and all state: process() then outputs silence. Non-audio thread. */
    void clearAll();

    /** Clears the signal history, keeps the response. */
    void clearState() noexcept;

    /** Takes over the signal history of a convolver made with the same block size and response
        length, so that both continue alike. Allocation-free. */
    void copyStateFrom (const UniformConvolver& other) noexcept;

    /** Writes the convolution of the input into output; in place is allowed. */
    void process (const float* input, float* output, int numSamples) noexcept;

    int getBlockSize() const noexcept { return blockSize; }
    int getNumPartitions() const noexcept { return numPartitions; }
    bool isEmpty() const noexcept { return numPartitions == 0; }

private:
    void processPiece (const float* input, float* output, int numSamples) noexcept;
    void finishBlock() noexcept;

    float* spectrumAt (AlignedFloats& block, int index) const noexcept
    {
        return block.get() + static_cast<long> (index) * spectrumFloats;
    }

    int blockSize = 0;
    int numPartitions = 0;
    int stride = 0;         // split stride of the 2B transform
    int spectrumFloats = 0; // 2 * stride
    int fill = 0;
    int newestSegment = 0;

    std::unique_ptr<RealFft> fft;
    AlignedFloats partitionSpectra; // numPartitions spectra of the response, pre-scaled by 1 / 2B
    AlignedFloats segmentSpectra;   // ring of the last numPartitions input block spectra
    AlignedFloats inputBlock;       // 2B: the block being gathered, zero-padded
    AlignedFloats currentSpectrum;
    AlignedFloats history; // sum of older segments times later partitions
    AlignedFloats sum;
    AlignedFloats timeOutput;                // 2B
    AlignedFloats overlap;                   // B
    std::vector<const float*> olderSegments; // numPartitions - 1, newest first
};

} // namespace vezu
