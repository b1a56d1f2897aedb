// Conversions between interleaved pairs and two separate arrays, vectorised where it pays.
#pragma once

namespace vezu::splitcomplex
{

/** even[i] = in[2i], odd[i] = in[2i + 1] for i < numPairs. Any alignment, no overlap. */
void deinterleave (const float* in, float* even, float* odd, int numPairs) noexcept;

/** out[2i] = even[i], out[2i + 1] = odd[i] for i < numPairs. Any alignment, no overlap. */
void interleave (const float* even, const float* odd, float* out, int numPairs) noexcept;

} // namespace vezu::splitcomplex
