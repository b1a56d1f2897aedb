// Our own real FFT: a Stockham radix-4 complex transform of half the size on split arrays.
#pragma once

#include "runtime/fft/RealFft.h"

#include <vector>

namespace vezu
{

/** Design: a real signal of N = 2M samples is packed as z[m] = x[2m] + i x[2m + 1] and
    transformed by an M-point complex FFT whose halves are then separated (and the reverse for
    the inverse). The complex transform is a Stockham autosort FFT, radix 4 with one radix-2
    stage when M is an odd power of two, on split real/imaginary arrays, so it needs no
    bit-reversal pass and every stage but the first reads and writes whole vectors; the first
    stage vectorises across butterflies and transposes on the way out. The inverse runs the
    forward stages with the real and imaginary arrays swapped. Twiddles are computed in double
    precision once.

    Threads: the constructor allocates (non-audio thread). forward() and inverse() allocate
    nothing and lock nothing; one thread at a time (the object owns its work arrays). */
class VectorRealFft
{
public:
    /** Orders 1 ... RealFft::maxOrder. The stages run in 256-bit vectors where the processor
        has them, with the same bits as in 128-bit ones; false keeps them at 128 bits (to compare). */
    explicit VectorRealFft (int order, bool useWideVectors = true);

    int getSize() const noexcept { return size; }

    /** input: N floats, any alignment. re, im: N / 2 + 1 floats each (bins 0 ... N / 2). */
    void forward (const float* input, float* re, float* im) noexcept;

    /** re, im: N / 2 + 1 floats each, left untouched; output: N floats. Unscaled. */
    void inverse (const float* re, const float* im, float* output) noexcept;

private:
    struct Stage
    {
        int length;        // n: the sub-transform length this stage splits
        int stride;        // s: n * s is always M
        int twiddleOffset; // six arrays of n / 4 (w, w^2, w^3, re and im) for radix 4
    };

    const float* runStages (float* ar, float* ai, float* br, float* bi, const float*& resultImag) noexcept;

    int size = 0;
    int half = 0;
    bool wide = false;
    std::vector<Stage> stages;
    AlignedFloats twiddles;
    AlignedFloats postReal, postImag; // W_N^k for k in [0, M / 2]
    AlignedFloats workA, workB;       // 2M floats each: real half, then imaginary half
};

} // namespace vezu
