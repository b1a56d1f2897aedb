// Complex multiply-add over split spectra: the inner loop of partitioned convolution.
#include "modules/dsp/convolution/SpectrumMultiply.h"

#include <xsimd/xsimd.hpp>

namespace vezu::spectrum
{
namespace
{

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
using Arch = xsimd::sse2;
#else
using Arch = xsimd::default_arch;
#endif
using Vec = xsimd::batch<float, Arch>;
// Floats per vector, 4 with SSE2.
constexpr int lanes = static_cast<int> (Vec::size);
static_assert (16 % lanes == 0, "a stride of 16 floats holds whole vectors");

// numVectors vectors of bins from `bin` on, summed over all spectra.
template <int numVectors>
inline void sumChunk (float* acc, const float* const* signals, const float* responses, int count, int stride,
                      int bin) noexcept
{
    // The sums stay in local vectors over all spectra and reach memory once at the end, instead of
    // being loaded and stored for every spectrum.
    Vec re[numVectors], im[numVectors];
    for (int v = 0; v < numVectors; ++v)
        re[v] = im[v] = Vec (0.0f);

    for (int k = 0; k < count; ++k)
    {
        const float* a = signals[k] + bin;
        // Response spectra lie back to back, each with `stride` real parts and then `stride`
        // imaginary parts: with stride 64, spectrum 3 starts at float 384. The signal spectra come
        // by pointer and may lie in any order.
        const float* b = responses + static_cast<long> (k) * 2 * stride + bin;
        for (int v = 0; v < numVectors; ++v)
        {
            const int o = v * lanes;
            const Vec ar = Vec::load_aligned (a + o), ai = Vec::load_aligned (a + stride + o);
            const Vec br = Vec::load_aligned (b + o), bi = Vec::load_aligned (b + stride + o);
            // Real part ar * br - ai * bi, imaginary part ar * bi + ai * br: (1 + 2i)(3 + 4i) adds
            // -5 and 10.
            re[v] = xsimd::fma (ar, br, re[v]);
            im[v] = xsimd::fma (ar, bi, im[v]);
            re[v] = xsimd::fnma (ai, bi, re[v]);
            im[v] = xsimd::fma (ai, br, im[v]);
        }
    }

    for (int v = 0; v < numVectors; ++v)
    {
        // Replaces what acc held; a count of 0 stores zeros.
        re[v].store_aligned (acc + bin + v * lanes);
        im[v].store_aligned (acc + stride + bin + v * lanes);
    }
}

} // namespace

// Adds one product to acc, so the caller clears acc before the first one. Pointers must be aligned
// for Vec, and stride must be a multiple of `lanes`, as there is no scalar remainder loop.
void multiplyAdd (float* acc, const float* a, const float* b, int stride) noexcept
{
    for (int i = 0; i < stride; i += lanes)
    {
        const Vec ar = Vec::load_aligned (a + i), ai = Vec::load_aligned (a + stride + i);
        const Vec br = Vec::load_aligned (b + i), bi = Vec::load_aligned (b + stride + i);
        Vec re = Vec::load_aligned (acc + i), im = Vec::load_aligned (acc + stride + i);
        re = xsimd::fnma (ai, bi, xsimd::fma (ar, br, re));
        im = xsimd::fma (ai, br, xsimd::fma (ar, bi, im));
        re.store_aligned (acc + i);
        im.store_aligned (acc + stride + i);
    }
}

// Works through the bins in chunks and sums all spectra for one chunk before the next. Unlike
// multiplyAdd() it overwrites acc.
void sumOfProducts (float* acc, const float* const* signals, const float* responses, int count, int stride) noexcept
{
    constexpr int wide = 32 / lanes, narrow = 16 / lanes;
    int bin = 0;
    for (; bin + 32 <= stride; bin += 32)
        sumChunk<wide> (acc, signals, responses, count, stride, bin);
    // Takes the 16 bins left after the wide chunks: a stride of 80 runs as 32, 32 and 16. The
    // stride must be a multiple of 16, or the last chunk would pass its end.
    for (; bin < stride; bin += 16)
        sumChunk<narrow> (acc, signals, responses, count, stride, bin);
}

} // namespace vezu::spectrum
