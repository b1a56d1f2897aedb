// The instruction sets of the processor we run on, as the compiler's own check sees them: it also
// asks whether the system saves the wide registers, and unlike xsimd 8.1's it sees AVX.
//
// Defined in a file built for the baseline set, so that the check itself runs anywhere.
#pragma once

namespace vezu::processor
{

bool hasSse41() noexcept;
bool hasAvx() noexcept;

/** AVX2 together with fused multiply-add. */
bool hasAvx2Fma() noexcept;

/** The AVX-512 foundation. */
bool hasAvx512() noexcept;

/** The AVX-512 foundation with its doubleword and quadword instructions. */
bool hasAvx512Dq() noexcept;

} // namespace vezu::processor
