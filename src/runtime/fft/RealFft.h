// Real-input FFT of one power-of-two size, with two interchangeable implementations.
#pragma once

#include <memory>

namespace vezu
{

/** Forward and inverse transforms of real signals of one size N = 2^order.

    Spectrum layout: N / 2 + 1 complex bins, interleaved (re, im), so N + 2 floats; bin 0 and
    bin N / 2 have a zero imaginary part. Neither direction scales: inverse(forward(x)) is N * x.
    The split layout keeps the real parts of bins 0 ... N / 2 in one array and the imaginary parts
    in another; getSplitStride() floats apart, the two halves of one aligned block stay aligned.

    Threads: create() plans the transform and may block on the process-wide planner lock, so
    it belongs on a non-audio thread. forward() and inverse() allocate nothing, take no lock
    and may run on any thread, but one object serves one thread at a time (it owns scratch).
    Buffers from allocateBuffer() are aligned for the fastest path; others are copied. */
class RealFft
{
public:
    /** FFTW, or our own vectorised radix-4 transform (no library beneath it). */
    enum class Implementation
    {
        fftw,
        portable
    };

    /** Orders 1 ... 15. Returns null for any other order. Non-audio thread. */
    static std::unique_ptr<RealFft> create (int order, Implementation implementation);

    virtual ~RealFft() = default;

    int getSize() const noexcept { return size; }
    int getOrder() const noexcept { return order; }
    int getNumSpectrumFloats() const noexcept { return size + 2; }
    virtual Implementation getImplementation() const noexcept = 0;

    /** input: N floats (left untouched); spectrum: N + 2 floats. */
    virtual void forward (const float* input, float* spectrum) noexcept = 0;

    /** spectrum: N + 2 floats, used as scratch and undefined afterwards; output: N floats. */
    virtual void inverse (float* spectrum, float* output) noexcept = 0;

    /** Floats between the real and the imaginary array of a split spectrum: N / 2 + 1 rounded
        up to a multiple of 16, so vector loops may run over the padding. */
    int getSplitStride() const noexcept { return splitStride (size); }
    static int splitStride (int fftSize) noexcept { return ((fftSize / 2 + 1) + 15) & ~15; }

    /** input: N floats; re, im: N / 2 + 1 floats each (the padding is left untouched). Fastest
        when all three come from allocateAlignedFloats() at multiples of 16 floats. */
    virtual void forwardSplit (const float* input, float* re, float* im) noexcept = 0;

    /** re, im: N / 2 + 1 floats each, used as scratch and undefined afterwards; output: N floats. */
    virtual void inverseSplit (float* re, float* im, float* output) noexcept = 0;

    static constexpr int maxOrder = 15;

protected:
    explicit RealFft (int fftOrder) noexcept : order (fftOrder), size (1 << fftOrder) {}

private:
    const int order;
    const int size;
};

/** Zeroed float storage aligned for SIMD transforms; freed by the deleter. */
struct AlignedFloatDeleter
{
    void operator() (float* p) const noexcept;
};
using AlignedFloats = std::unique_ptr<float[], AlignedFloatDeleter>;

/** Allocates numFloats zeroed, aligned floats. Not for the audio thread. */
AlignedFloats allocateAlignedFloats (int numFloats);

} // namespace vezu
