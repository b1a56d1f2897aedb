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

/** The AVX-512 foundation, unless hidden (below). */
bool hasAvx512() noexcept;

/** The AVX-512 foundation with its doubleword and quadword instructions, unless hidden. */
bool hasAvx512Dq() noexcept;

/** The environment variable that hides AVX-512 from the checks above when set to anything but
    empty or "0" (read once), so that the engine runs as on a processor without it: for measuring
    the other forms on any machine (bench/host/compare-with-peer --avx512 off). */
constexpr const char* hideAvx512Variable = "VEZU_HIDE_AVX512";

/** Whether a value of that variable (null when unset) hides AVX-512. */
bool hidesAvx512 (const char* value) noexcept;

} // namespace vezu::processor
