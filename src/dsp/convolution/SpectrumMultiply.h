// Complex multiply-add over split spectra: the inner loop of partitioned convolution.
#pragma once

namespace vezu::spectrum
{

/** A split spectrum is 2 * stride floats: the real parts of its bins, then the imaginary
    parts. stride is a multiple of 16 and every array is aligned to 16 floats, so these loops
    run over whole vectors (the padding bins are zero and stay zero). */

/** acc = addend + a * b; addend may be acc. */
void multiplyAdd (float* acc, const float* addend, const float* a, const float* b, int stride) noexcept;

/** acc = sum over k of signals[k] * responses[k], k < count: count spectra each, laid out one
    after another at 2 * stride floats. Partial sums stay in registers across the spectra. */
void sumOfProducts (float* acc, const float* const* signals, const float* responses, int count, int stride) noexcept;

} // namespace vezu::spectrum
