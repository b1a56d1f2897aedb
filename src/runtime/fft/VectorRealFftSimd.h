// Private: the butterflies of VectorRealFft, shared by its 128-bit and 256-bit stages.
#pragma once

namespace vezu::vectorfft
{

// (ar + i ai) (br + i bi), for vectors and scalars alike.
template <typename T> inline void multiply (T ar, T ai, T br, T bi, T& outR, T& outI) noexcept
{
    outR = ar * br - ai * bi;
    outI = ar * bi + ai * br;
}

// One radix-4 butterfly of the forward transform: inputs a, b, c, d at distance m, outputs
// 0 ... 3 already multiplied by w^0 ... w^3.
template <typename T> struct Butterfly4
{
    T y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;

    Butterfly4 (T ar, T ai, T br, T bi, T cr, T ci, T dr, T di, T w1r, T w1i, T w2r, T w2i, T w3r, T w3i) noexcept
    {
        const T t0r = ar + cr, t0i = ai + ci;
        const T t1r = ar - cr, t1i = ai - ci;
        const T t2r = br + dr, t2i = bi + di;
        // -i (b - d)
        const T t3r = bi - di, t3i = dr - br;

        y0r = t0r + t2r;
        y0i = t0i + t2i;
        multiply<T> (t1r + t3r, t1i + t3i, w1r, w1i, y1r, y1i);
        multiply<T> (t0r - t2r, t0i - t2i, w2r, w2i, y2r, y2i);
        multiply<T> (t1r - t3r, t1i - t3i, w3r, w3i, y3r, y3i);
    }
};

// The Stockham radix-4 stage x[q + s (p + j m)] -> y[q + s (4p + k)] where s is a whole number of
// vectors; tw holds the stage's twiddles w1r, w1i, w2r, w2i, w3r, w3i, m each.
template <typename Vec>
inline void stridedRadix4 (const float* xr, const float* xi, float* yr, float* yi, int m, int s,
                           const float* tw) noexcept
{
    constexpr int lanes = static_cast<int> (Vec::size);
    const int ms = m * s;
    const auto load = [] (const float* p) noexcept { return Vec::load_unaligned (p); };

    for (int p = 0; p < m; ++p)
    {
        const Vec v1r (tw[p]), v1i (tw[m + p]), v2r (tw[2 * m + p]), v2i (tw[3 * m + p]), v3r (tw[4 * m + p]),
            v3i (tw[5 * m + p]);
        const int in = s * p, out = 4 * s * p;

        for (int q = 0; q < s; q += lanes)
        {
            const int i0 = in + q, o0 = out + q;
            const Butterfly4<Vec> b (load (xr + i0), load (xi + i0), load (xr + i0 + ms), load (xi + i0 + ms),
                                     load (xr + i0 + 2 * ms), load (xi + i0 + 2 * ms), load (xr + i0 + 3 * ms),
                                     load (xi + i0 + 3 * ms), v1r, v1i, v2r, v2i, v3r, v3i);
            b.y0r.store_unaligned (yr + o0);
            b.y0i.store_unaligned (yi + o0);
            b.y1r.store_unaligned (yr + o0 + s);
            b.y1i.store_unaligned (yi + o0 + s);
            b.y2r.store_unaligned (yr + o0 + 2 * s);
            b.y2i.store_unaligned (yi + o0 + 2 * s);
            b.y3r.store_unaligned (yr + o0 + 3 * s);
            b.y3i.store_unaligned (yi + o0 + 3 * s);
        }
    }
}

// The first Stockham radix-4 stage (s = 1) over whole vectors of butterflies: output k of
// butterfly p goes to 4p + k, so transposeStore (y, y0, y1, y2, y3) writes the four outputs of
// a vector of butterflies interleaved from y on. tw as for stridedRadix4.
template <typename Vec, typename TransposeStore>
inline void firstRadix4Vectors (const float* xr, const float* xi, float* yr, float* yi, int m, const float* tw,
                                TransposeStore transposeStore) noexcept
{
    constexpr int lanes = static_cast<int> (Vec::size);
    const auto load = [] (const float* p) noexcept { return Vec::load_unaligned (p); };

    for (int p = 0; p < m; p += lanes)
    {
        const Butterfly4<Vec> b (load (xr + p), load (xi + p), load (xr + p + m), load (xi + p + m),
                                 load (xr + p + 2 * m), load (xi + p + 2 * m), load (xr + p + 3 * m),
                                 load (xi + p + 3 * m), load (tw + p), load (tw + m + p), load (tw + 2 * m + p),
                                 load (tw + 3 * m + p), load (tw + 4 * m + p), load (tw + 5 * m + p));
        transposeStore (yr + 4 * p, b.y0r, b.y1r, b.y2r, b.y3r);
        transposeStore (yi + 4 * p, b.y0i, b.y1i, b.y2i, b.y3i);
    }
}

// The radix-2 last stage (twiddle 1) over whole vectors: the number of elements it did.
template <typename Vec>
inline int radix2Vectors (const float* xr, const float* xi, float* yr, float* yi, int s) noexcept
{
    constexpr int lanes = static_cast<int> (Vec::size);
    int q = 0;

    for (; q + lanes <= s; q += lanes)
    {
        const Vec ar = Vec::load_unaligned (xr + q), ai = Vec::load_unaligned (xi + q);
        const Vec br = Vec::load_unaligned (xr + q + s), bi = Vec::load_unaligned (xi + q + s);
        (ar + br).store_unaligned (yr + q);
        (ai + bi).store_unaligned (yi + q);
        (ar - br).store_unaligned (yr + q + s);
        (ai - bi).store_unaligned (yi + q + s);
    }
    return q;
}

// The halves of a real spectrum over whole vectors from bin k on: separated out of the packed
// transform z (separate) or joined back into it (join); w is the post-twiddle. Reverse turns a
// vector end for end. Both return the first bin they left for the next, narrower, loop.
template <typename Vec, typename Reverse>
inline int separateVectors (const float* zr, const float* zi, const float* wr, const float* wi, float* re, float* im,
                            int m, int k, Reverse reversed) noexcept
{
    constexpr int lanes = static_cast<int> (Vec::size);
    const int last = m / 2;
    const Vec h (0.5f);

    for (; k + lanes - 1 <= last; k += lanes)
    {
        const int j = m - k - (lanes - 1);
        const Vec kr = Vec::load_unaligned (zr + k), ki = Vec::load_unaligned (zi + k);
        const Vec jr = reversed (Vec::load_unaligned (zr + j)), ji = reversed (Vec::load_unaligned (zi + j));
        const Vec er = (kr + jr) * h, ei = (ki - ji) * h;
        const Vec orr = (ki + ji) * h, oi = (jr - kr) * h;
        Vec tr, ti;
        multiply<Vec> (orr, oi, Vec::load_unaligned (wr + k), Vec::load_unaligned (wi + k), tr, ti);
        (er + tr).store_unaligned (re + k);
        (ei + ti).store_unaligned (im + k);
        reversed (er - tr).store_unaligned (re + j);
        reversed (ti - ei).store_unaligned (im + j);
    }
    return k;
}

template <typename Vec, typename Reverse>
inline int joinVectors (const float* re, const float* im, const float* wr, const float* wi, float* ar, float* ai, int m,
                        int k, Reverse reversed) noexcept
{
    constexpr int lanes = static_cast<int> (Vec::size);
    const int last = m / 2;

    for (; k + lanes - 1 <= last; k += lanes)
    {
        const int j = m - k - (lanes - 1);
        const Vec kr = Vec::load_unaligned (re + k), ki = Vec::load_unaligned (im + k);
        const Vec jr = reversed (Vec::load_unaligned (re + j)), ji = reversed (Vec::load_unaligned (im + j));
        const Vec sr = kr + jr, si = ki - ji;
        const Vec dr = kr - jr, di = ki + ji;
        const Vec vr = Vec::load_unaligned (wr + k), vi = Vec::load_unaligned (wi + k);
        const Vec tr = dr * vr + di * vi, ti = di * vr - dr * vi;
        (sr - ti).store_unaligned (ar + k);
        (si + tr).store_unaligned (ai + k);
        reversed (sr + ti).store_unaligned (ar + j);
        reversed (tr - si).store_unaligned (ai + j);
    }
    return k;
}

} // namespace vezu::vectorfft
