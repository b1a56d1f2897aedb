// The 256-bit variant with fused multiply-add. Built with -mavx2 -mfma and without contraction,
// so that only the multiply-adds written as such fuse; only called when the processor has both.
//
// Its tanh takes a cheaper method than the other variants for the same correctly rounded bits.
// With 2a = k ln2 + 2y, |y| <= ln2/4, e^(2a) = 2^k N / M, N = ev + od and M = ev - od, where
// od / ev is a rational of degree 3 over 4 in y fitted to tanh(y); then
// tanh(a) = (2^k N - M) / (2^k N + M), within 2^-43.6 of tanh (relative) up to |a| = 9.5, for
// either sign (k < 0 below zero): one division per lane and no table, as the lookups of the
// 16-lane form (a two-register permute) have no cheap 256-bit equivalent. That decides the float
// rounding of every lane not within 2^-40 of a midpoint; a vector with such a lane (about one in
// four thousand) goes through the accurate evaluation of RoundedTanh.h. The exhaustive check
// (bench/tanh-check) proves every float and must be run again after any change here.
//
// Nothing is clamped: from 9.5 to 256 the same arithmetic gives +-1 (2^k stays a normal double
// up to |k| = 1016). Lanes below 2^-13, above 256, zeros, subnormals and NaN are "special": a
// vector with one is mended out of line (x itself, or +-1), so the common path stores the two
// converted halves with no blend.
//
// On AMD's Zen 3 this loop is bound by its count of operations (41 per 8 lanes, two divisions)
// and by how long each step's chain keeps the scheduler waiting, and GCC's register allocation
// and order cost 8 percent against the hand-written one, so the loop is assembly: each vector
// passes through three steps a loop pass apart (reduce; start the fraction; divide and finish),
// the divisions first in each pass and the two halves of the reduction interleaved. Two passes
// per loop turn swap the two sets of state registers (ymm0-3, ymm4-7), so nothing is moved
// between passes; the quotients live in ymm8-9, the step temporaries in ymm10-12, and ymm13-15
// hold the magnitude mask, 1/q2 and the shifter. Measured and slower: the clamp kept (3 percent),
// the blend of special lanes on the common path (8), the quotients held a pass (4-step, 2-5), the
// reduction a block further ahead through memory (11), the scaled reduction without the second
// multiply-add (2), 2^k N -+ M as an integer exponent add and two additions (4).
#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "runtime/math/FloatKernelsSimd.h"
#include "runtime/math/FloatKernelsVariants.h"

VEZU_DEFINE_FLOAT_KERNEL_VARIANT_BUT_TANH (avx2fma, xsimd::fma3<xsimd::avx2>)

namespace vezu::floatkernels::avx2fma
{
namespace
{

// od / ev = y (1 + p y^2) / (1 + q1 y^2 + q2 y^4), the minimax fit to tanh(y) on [0, ln2/4], each
// part divided by q2 (the quotients do not change) so that ev starts with an addition.
constexpr double fitP = 0.095211946015323530312, fitQ1 = 0.4285452792988841498, fitQ2 = 0.0095151032019532795273;

// Beyond these |x| a lane is special: the common path leaves it to the mending.
constexpr uint32_t specialBelowBits = 0x39000000u; // 2^-13, roundedtanh::tinyBelow
constexpr uint32_t specialAboveBits = 0x43800000u; // 256

// The constants as the assembly reads them: one line of four doubles or eight 32-bit lanes each,
// at the offsets the macros below name.
struct alignas (32) Pool
{
    double twoOverLn2[4], minusHalfLn2[4], evY2[4], odY2[4], evOne[4], shifter[4];
    uint32_t magnitude[8];
    // |x| bits outside [specialBelowBits, specialAboveBits] exactly when, with 2^31 - below added
    // (wrapping), they are greater than 2^31 + (above - below) as signed integers.
    uint32_t specialAdd[8], specialLimit[8];
    // The window test on the low 32 bits of each double: the 29 bits below a float's mantissa lie
    // within 2^13 of their midpoint pattern 2^28.
    uint32_t nearMidpoint[8], window[8], zero[8];
    float tinyBelow[8], specialAbove[8];
    uint32_t sign[8];
    float one[8];
};

#define VEZU_FOUR(v)                                                                                                   \
    {                                                                                                                  \
        v, v, v, v                                                                                                     \
    }
#define VEZU_EIGHT(v)                                                                                                  \
    {                                                                                                                  \
        v, v, v, v, v, v, v, v                                                                                         \
    }
// The shifter rounds to k + 1023 in the low bits, which shifted to the exponent field give 2^k.
const Pool pool = { VEZU_FOUR (0x1.71547652b82fep+1),
                    VEZU_FOUR (-0x1.62e42fefa39efp-2),
                    VEZU_FOUR (fitQ1 / fitQ2),
                    VEZU_FOUR (fitP / fitQ2),
                    VEZU_FOUR (1.0 / fitQ2),
                    VEZU_FOUR (0x1.8p52 + 1023.0),
                    VEZU_EIGHT (0x7fffffffu),
                    VEZU_EIGHT (0x80000000u - specialBelowBits),
                    VEZU_EIGHT (0x80000000u + (specialAboveBits - specialBelowBits)),
                    VEZU_EIGHT ((1u << 13) - (1u << 28)),
                    VEZU_EIGHT ((1u << 29) - (1u << 14)),
                    VEZU_EIGHT (0u),
                    VEZU_EIGHT (roundedtanh::tinyBelow),
                    VEZU_EIGHT (256.0f),
                    VEZU_EIGHT (0x80000000u),
                    VEZU_EIGHT (1.0f) };
#undef VEZU_FOUR
#undef VEZU_EIGHT

static_assert (offsetof (Pool, twoOverLn2) == 0 && offsetof (Pool, minusHalfLn2) == 32 && offsetof (Pool, evY2) == 64 &&
                   offsetof (Pool, odY2) == 96 && offsetof (Pool, evOne) == 128 && offsetof (Pool, shifter) == 160 &&
                   offsetof (Pool, magnitude) == 192 && offsetof (Pool, specialAdd) == 224 &&
                   offsetof (Pool, specialLimit) == 256 && offsetof (Pool, nearMidpoint) == 288 &&
                   offsetof (Pool, window) == 320 && offsetof (Pool, zero) == 352 &&
                   offsetof (Pool, tinyBelow) == 384 && offsetof (Pool, specialAbove) == 416 &&
                   offsetof (Pool, sign) == 448 && offsetof (Pool, one) == 480,
               "the offsets the assembly reads");

// Out of line: the quick path needs it for about one vector in four thousand.
[[gnu::noinline]] void accurateTanhOf (float* eight) noexcept
{
    using B = xsimd::batch<float, xsimd::fma3<xsimd::avx2>>;
    simd::tanhOf<xsimd::fma3<xsimd::avx2>, true> (B::load_unaligned (eight)).store_unaligned (eight);
}

constexpr int blocksAtOnce = 64;

// At least two blocks of 8, at most blocksAtOnce; the blocks with a lane near a midpoint are left
// as they were, their addresses in near. Returns how many.
[[gnu::noinline]] long tanhOfBlocks (float* values, long blocks, float** near) noexcept
{
    float* p = values;
    float* const end = values + 8 * blocks;
    long count = 0;

    // The three steps are assembler macros on one block of 8 floats in two halves of 4 doubles
    // (p: the block pointer register, k: the pool's), defined first and removed at the end. The
    // state between passes: the fractions of the block two back (den, num per half) and the
    // reduced block one back (s, y per half), in ymm0-3 and ymm4-7 by turns.
    asm volatile(R"(
# reduce: a = x widened; s = a 2/ln2 + shifter; y = a - (s - shifter) ln2/2
.macro vezuTanhReduce off, p, k, s0, y0, s1, y1
    vcvtps2pd \off(\p), \y0
    vcvtps2pd \off+16(\p), \y1
    vmovapd \y0, \s0
    vmovapd \y1, \s1
    vfmadd132pd 0(\k), %%ymm15, \s0
    vfmadd132pd 0(\k), %%ymm15, \s1
    vsubpd %%ymm15, \s0, %%ymm10
    vsubpd %%ymm15, \s1, %%ymm11
    vfmadd231pd 32(\k), %%ymm10, \y0
    vfmadd231pd 32(\k), %%ymm11, \y1
.endm

# start one half: (s, y) -> (2^k N + M in s, 2^k N - M in y). 2^k N is exact, so each
# multiply-add rounds 2^k N -+ M once, as the sum of the scaled N would.
.macro vezuTanhStart k, s, y
    vmulpd \y, \y, %%ymm10
    vaddpd 64(\k), %%ymm10, %%ymm11
    vfmadd213pd %%ymm14, %%ymm10, %%ymm11
    vfmadd132pd 96(\k), %%ymm14, %%ymm10
    vmovapd %%ymm11, %%ymm12
    vfmadd231pd %%ymm10, \y, %%ymm12
    vfnmadd231pd %%ymm10, \y, %%ymm11
    vpsllq $52, \s, \s
    vmovapd %%ymm12, \y
    vfmsub213pd %%ymm11, \s, \y
    vfmadd213pd %%ymm11, %%ymm12, \s
.endm

# divide both halves: quotients in ymm8 (low), ymm9 (high)
.macro vezuTanhDivide s0, y0, s1, y1
    vdivpd \s0, \y0, %%ymm8
    vdivpd \s1, \y1, %%ymm9
.endm

# finish the block at off(p): the special lanes and those near a midpoint leave the common path,
# which stores the two converted halves. A special vector is mended out of line; one with a lane
# near a midpoint is left as it is, and its address recorded at rec[cnt++].
.macro vezuTanhFinish off, p, k, rec, cnt
    vpand \off(\p), %%ymm13, %%ymm11
    vpaddd 224(\k), %%ymm11, %%ymm11
    vpcmpgtd 256(\k), %%ymm11, %%ymm11
    vshufps $0x88, %%ymm9, %%ymm8, %%ymm10
    vpaddd 288(\k), %%ymm10, %%ymm10
    vpand 320(\k), %%ymm10, %%ymm10
    vpcmpeqd 352(\k), %%ymm10, %%ymm10
    vcvtpd2ps %%ymm8, %%xmm8
    vcvtpd2ps %%ymm9, %%xmm9
    vpor %%ymm10, %%ymm11, %%ymm12
    vmovmskps %%ymm12, %%eax
    test %%eax, %%eax
    jnz .LvezuTanhAside\@
    vmovups %%xmm8, \off(\p)
    vmovups %%xmm9, \off+16(\p)
.LvezuTanhOn\@:
    .subsection 1
.LvezuTanhAside\@:
    vmovmskps %%ymm10, %%eax
    test %%eax, %%eax
    jnz .LvezuTanhNear\@
    vinsertf128 $1, %%xmm9, %%ymm8, %%ymm8
    vmovups \off(\p), %%ymm11
    vandps %%ymm13, %%ymm11, %%ymm12
    vcmpps $0x19, 384(\k), %%ymm12, %%ymm10
    vblendvps %%ymm10, %%ymm11, %%ymm8, %%ymm8
    vcmpps $0x1e, 416(\k), %%ymm12, %%ymm10
    vandps 448(\k), %%ymm11, %%ymm11
    vorps 480(\k), %%ymm11, %%ymm11
    vblendvps %%ymm10, %%ymm11, %%ymm8, %%ymm8
    vmovups %%ymm8, \off(\p)
    jmp .LvezuTanhOn\@
.LvezuTanhNear\@:
    lea \off(\p), %%rax
    mov %%rax, (\rec,\cnt,8)
    inc \cnt
    jmp .LvezuTanhOn\@
    .subsection 0
.endm

# the loop: block 0 reduced and started, block 1 reduced, then passes from block 2 on
        vmovdqa 192(%[k]), %%ymm13
        vmovapd 128(%[k]), %%ymm14
        vmovapd 160(%[k]), %%ymm15
        vezuTanhReduce 0, %[p], %[k], %%ymm0, %%ymm1, %%ymm2, %%ymm3
        vezuTanhStart %[k], %%ymm0, %%ymm1
        vezuTanhStart %[k], %%ymm2, %%ymm3
        vezuTanhReduce 32, %[p], %[k], %%ymm4, %%ymm5, %%ymm6, %%ymm7
        add $64, %[p]
        cmp %[end], %[p]
        jae 3f
        .p2align 5
    1:
        vezuTanhDivide %%ymm0, %%ymm1, %%ymm2, %%ymm3
        vezuTanhReduce 0, %[p], %[k], %%ymm0, %%ymm1, %%ymm2, %%ymm3
        vezuTanhStart %[k], %%ymm4, %%ymm5
        vezuTanhStart %[k], %%ymm6, %%ymm7
        vezuTanhFinish -64, %[p], %[k], %[near], %[count]
        add $32, %[p]
        cmp %[end], %[p]
        jae 4f
        vezuTanhDivide %%ymm4, %%ymm5, %%ymm6, %%ymm7
        vezuTanhReduce 0, %[p], %[k], %%ymm4, %%ymm5, %%ymm6, %%ymm7
        vezuTanhStart %[k], %%ymm0, %%ymm1
        vezuTanhStart %[k], %%ymm2, %%ymm3
        vezuTanhFinish -64, %[p], %[k], %[near], %[count]
        add $32, %[p]
        cmp %[end], %[p]
        jb 1b
# the last two blocks: one started and one reduced, in either order of the two sets
    3:
        vezuTanhDivide %%ymm0, %%ymm1, %%ymm2, %%ymm3
        vezuTanhStart %[k], %%ymm4, %%ymm5
        vezuTanhStart %[k], %%ymm6, %%ymm7
        vezuTanhFinish -64, %[p], %[k], %[near], %[count]
        vezuTanhDivide %%ymm4, %%ymm5, %%ymm6, %%ymm7
        vezuTanhFinish -32, %[p], %[k], %[near], %[count]
        jmp 5f
    4:
        vezuTanhDivide %%ymm4, %%ymm5, %%ymm6, %%ymm7
        vezuTanhStart %[k], %%ymm0, %%ymm1
        vezuTanhStart %[k], %%ymm2, %%ymm3
        vezuTanhFinish -64, %[p], %[k], %[near], %[count]
        vezuTanhDivide %%ymm0, %%ymm1, %%ymm2, %%ymm3
        vezuTanhFinish -32, %[p], %[k], %[near], %[count]
    5:
        .purgem vezuTanhReduce
        .purgem vezuTanhStart
        .purgem vezuTanhDivide
        .purgem vezuTanhFinish
    )"
                 : [p] "+r"(p), [count] "+r"(count)
                 : [end] "r"(end), [k] "r"(&pool), [near] "r"(near)
                 : "rax", "cc", "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                   "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    return count;
}

} // namespace

void tanh (float* values, int count) noexcept
{
    float* near[blocksAtOnce];
    const int blocks = count / 8;
    int done = 0;

    while (blocks - done >= 2)
    {
        const int now = blocks - done < blocksAtOnce ? blocks - done : blocksAtOnce;
        const long nearCount = tanhOfBlocks (values + 8 * done, now, near);
        for (long i = 0; i < nearCount; ++i)
            accurateTanhOf (near[i]);
        done += now;
    }

    // The rest (at most a block and 7) through the same code, padded in a stack buffer.
    if (const int whole = 8 * done; whole < count)
    {
        alignas (32) float rest[16] = {};
        for (int i = whole; i < count; ++i)
            rest[i - whole] = values[i];

        const long nearCount = tanhOfBlocks (rest, 2, near);
        for (long i = 0; i < nearCount; ++i)
            accurateTanhOf (near[i]);

        for (int i = whole; i < count; ++i)
            values[i] = rest[i - whole];
    }
}

} // namespace vezu::floatkernels::avx2fma
#endif
