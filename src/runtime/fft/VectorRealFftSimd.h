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

} // namespace vezu::vectorfft
