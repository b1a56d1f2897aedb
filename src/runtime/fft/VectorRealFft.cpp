// Our own real FFT: a Stockham radix-4 complex transform of half the size on split arrays.
#include "runtime/fft/VectorRealFft.h"
#include "runtime/math/ProcessorFeatures.h"

#include "runtime/fft/SplitComplex.h"
#include "runtime/fft/VectorRealFftSimd.h"

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstdint>

namespace vezu
{
#if defined(__x86_64__) || defined(_M_X64)
// Built with AVX in a file of its own; called only where the processor has it.
namespace vectorfft::avx
{
bool radix4Stage (const float* xr, const float* xi, float* yr, float* yi, int n, int s, const float* tw) noexcept;
bool radix2Stage (const float* xr, const float* xi, float* yr, float* yi, int s) noexcept;
// The loops of forward() and inverse() over bins 1 ... M / 2 in whole vectors; return the
// first bin left.
int separateSpectra (const float* zr, const float* zi, const float* wr, const float* wi, float* re, float* im,
                     int m) noexcept;
int joinSpectra (const float* re, const float* im, const float* wr, const float* wi, float* ar, float* ai,
                 int m) noexcept;
} // namespace vectorfft::avx
#endif

namespace
{
using vectorfft::Butterfly4;
using vectorfft::multiply;

// Four lanes on every target: the first stage's transpose and the reversed loads below are
// written for four, and 128-bit vectors are the baseline of every processor we ship for.
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
using Arch = xsimd::sse2;
#else
using Arch = xsimd::default_arch;
#endif
using Vec = xsimd::batch<float, Arch>;
constexpr int lanes = static_cast<int> (Vec::size);
static_assert (lanes == 4, "the transposes assume four lanes");

inline void store (float* p, Vec v) noexcept
{
    v.store_unaligned (p);
}

inline Vec reversed (Vec v) noexcept
{
    return xsimd::swizzle (v, xsimd::batch_constant<xsimd::batch<uint32_t, Arch>, 3, 2, 1, 0>());
}

// Stockham radix-4 stage: x[q + s (p + j m)] -> y[q + s (4p + k)], m = n / 4.
void radix4Stage (const float* xr, const float* xi, float* yr, float* yi, int n, int s, const float* tw) noexcept
{
    const int m = n / 4;
    const float* w1r = tw;
    const float* w1i = tw + m;
    const float* w2r = tw + 2 * m;
    const float* w2i = tw + 3 * m;
    const float* w3r = tw + 4 * m;
    const float* w3i = tw + 5 * m;

    if (s >= lanes)
    {
        vectorfft::stridedRadix4<Vec> (xr, xi, yr, yi, m, s, tw);
        return;
    }

    if (s == 1 && m >= lanes)
    {
        // Across butterflies: output k of butterfly p goes to 4p + k, a 4 x 4 transpose.
        auto transposeStore = [] (float* y, Vec y0, Vec y1, Vec y2, Vec y3) noexcept
        {
            const Vec t0 = xsimd::zip_lo (y0, y2), t1 = xsimd::zip_hi (y0, y2);
            const Vec t2 = xsimd::zip_lo (y1, y3), t3 = xsimd::zip_hi (y1, y3);
            store (y, xsimd::zip_lo (t0, t2));
            store (y + lanes, xsimd::zip_hi (t0, t2));
            store (y + 2 * lanes, xsimd::zip_lo (t1, t3));
            store (y + 3 * lanes, xsimd::zip_hi (t1, t3));
        };

        vectorfft::firstRadix4Vectors<Vec> (xr, xi, yr, yi, m, tw, transposeStore);
        return;
    }

    // Small transforms.
    for (int p = 0; p < m; ++p)
        for (int q = 0; q < s; ++q)
        {
            const int i0 = q + s * p, ms = m * s, o0 = q + 4 * s * p;
            const Butterfly4<float> b (xr[i0], xi[i0], xr[i0 + ms], xi[i0 + ms], xr[i0 + 2 * ms], xi[i0 + 2 * ms],
                                       xr[i0 + 3 * ms], xi[i0 + 3 * ms], w1r[p], w1i[p], w2r[p], w2i[p], w3r[p],
                                       w3i[p]);
            yr[o0] = b.y0r;
            yi[o0] = b.y0i;
            yr[o0 + s] = b.y1r;
            yi[o0 + s] = b.y1i;
            yr[o0 + 2 * s] = b.y2r;
            yi[o0 + 2 * s] = b.y2i;
            yr[o0 + 3 * s] = b.y3r;
            yi[o0 + 3 * s] = b.y3i;
        }
}

// The last stage when M is an odd power of two: n = 2, twiddle 1.
void radix2Stage (const float* xr, const float* xi, float* yr, float* yi, int s) noexcept
{
    int q = vectorfft::radix2Vectors<Vec> (xr, xi, yr, yi, s);
    for (; q < s; ++q)
    {
        const float ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
        yr[q] = ar + br;
        yi[q] = ai + bi;
        yr[q + s] = ar - br;
        yi[q + s] = ai - bi;
    }
}

// exp(-2 pi i k / n) in double precision, exact at the quarter turns.
void unitRoot (int k, int n, float& re, float& im) noexcept
{
    const int r = k % n;
    if (4 * r == n)
    {
        re = 0.0f;
        im = -1.0f;
        return;
    }
    if (2 * r == n)
    {
        re = -1.0f;
        im = 0.0f;
        return;
    }
    if (4 * r == 3 * n)
    {
        re = 0.0f;
        im = 1.0f;
        return;
    }
    const double phase = -2.0 * 3.14159265358979323846 * static_cast<double> (r) / static_cast<double> (n);
    re = static_cast<float> (std::cos (phase));
    im = static_cast<float> (std::sin (phase));
}

} // namespace

VectorRealFft::VectorRealFft (int order, bool useWideVectors)
    : size (1 << order), half (size / 2), wide (useWideVectors && processor::hasAvx())
{
    int twiddleFloats = 0;
    for (int n = half, s = 1; n >= 2; s *= (n >= 4 ? 4 : 2), n /= (n >= 4 ? 4 : 2))
    {
        stages.push_back ({ n, s, twiddleFloats });
        if (n >= 4)
            twiddleFloats += 6 * (n / 4);
    }

    twiddles = allocateAlignedFloats (twiddleFloats);
    for (const auto& stage : stages)
    {
        if (stage.length < 4)
            continue;
        const int m = stage.length / 4;
        float* tw = twiddles.get() + stage.twiddleOffset;
        for (int p = 0; p < m; ++p)
            for (int k = 1; k <= 3; ++k)
                unitRoot (k * p, stage.length, tw[(2 * k - 2) * m + p], tw[(2 * k - 1) * m + p]);
    }

    const int numPost = half / 2 + 1;
    postReal = allocateAlignedFloats (numPost);
    postImag = allocateAlignedFloats (numPost);
    for (int k = 0; k < numPost; ++k)
        unitRoot (k, size, postReal[k], postImag[k]);

    workA = allocateAlignedFloats (2 * half);
    workB = allocateAlignedFloats (2 * half);
}

const float* VectorRealFft::runStages (float* ar, float* ai, float* br, float* bi, const float*& resultImag) noexcept
{
    for (const auto& stage : stages)
    {
        const float* tw = twiddles.get() + stage.twiddleOffset;
        bool done = false;
#if defined(__x86_64__) || defined(_M_X64)
        if (wide)
            done = stage.length >= 4 ? vectorfft::avx::radix4Stage (ar, ai, br, bi, stage.length, stage.stride, tw)
                                     : vectorfft::avx::radix2Stage (ar, ai, br, bi, stage.stride);
#endif
        if (!done && stage.length >= 4)
            radix4Stage (ar, ai, br, bi, stage.length, stage.stride, tw);
        else if (!done)
            radix2Stage (ar, ai, br, bi, stage.stride);

        std::swap (ar, br);
        std::swap (ai, bi);
    }

    resultImag = ai;
    return ar;
}

void VectorRealFft::forward (const float* input, float* re, float* im) noexcept
{
    const int m = half;
    float* ar = workA.get();
    float* ai = ar + m;

    splitcomplex::deinterleave (input, ar, ai, m);

    const float* zi = nullptr;
    const float* zr = runStages (ar, ai, workB.get(), workB.get() + m, zi);

    // Separate the spectra of the even and odd samples: X[k] = E + W^k O, X[M - k] = conj (E - W^k O).
    re[0] = zr[0] + zi[0];
    im[0] = 0.0f;
    re[m] = zr[0] - zi[0];
    im[m] = 0.0f;

    const int last = m / 2;
    int k = 1;
#if defined(__x86_64__) || defined(_M_X64)
    if (wide)
        k = vectorfft::avx::separateSpectra (zr, zi, postReal.get(), postImag.get(), re, im, m);
#endif
    k = vectorfft::separateVectors<Vec> (zr, zi, postReal.get(), postImag.get(), re, im, m, k,
                                         [] (Vec v) noexcept { return reversed (v); });
    for (; k <= last; ++k)
    {
        const int j = m - k;
        const float er = (zr[k] + zr[j]) * 0.5f, ei = (zi[k] - zi[j]) * 0.5f;
        const float orr = (zi[k] + zi[j]) * 0.5f, oi = (zr[j] - zr[k]) * 0.5f;
        float wr, wi;
        multiply<float> (orr, oi, postReal[k], postImag[k], wr, wi);
        re[k] = er + wr;
        im[k] = ei + wi;
        re[j] = er - wr;
        im[j] = wi - ei;
    }
}

void VectorRealFft::inverse (const float* re, const float* im, float* output) noexcept
{
    const int m = half;
    float* ar = workA.get();
    float* ai = ar + m;

    // Z[k] = A + i T, Z[M - k] = conj (A - i T), A = X[k] + conj X[M - k], T = (X[k] - conj X[M - k]) conj W^k.
    ar[0] = re[0] + re[m];
    ai[0] = re[0] - re[m];

    const int last = m / 2;
    int k = 1;
#if defined(__x86_64__) || defined(_M_X64)
    if (wide)
        k = vectorfft::avx::joinSpectra (re, im, postReal.get(), postImag.get(), ar, ai, m);
#endif
    k = vectorfft::joinVectors<Vec> (re, im, postReal.get(), postImag.get(), ar, ai, m, k,
                                     [] (Vec v) noexcept { return reversed (v); });
    for (; k <= last; ++k)
    {
        const int j = m - k;
        const float sr = re[k] + re[j], si = im[k] - im[j];
        const float dr = re[k] - re[j], di = im[k] + im[j];
        const float wr = postReal[k], wi = postImag[k];
        const float tr = dr * wr + di * wi, ti = di * wr - dr * wi;
        ar[k] = sr - ti;
        ai[k] = si + tr;
        ar[j] = sr + ti;
        ai[j] = tr - si;
    }

    // The inverse is the forward transform with real and imaginary parts swapped.
    const float* yr = nullptr;
    const float* yi = runStages (ai, ar, workB.get() + m, workB.get(), yr);

    splitcomplex::interleave (yr, yi, output, m);
}

} // namespace vezu
