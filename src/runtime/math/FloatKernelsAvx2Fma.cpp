// The 256-bit variant with fused multiply-add. Built with -mavx2 -mfma and without contraction,
// so that only the multiply-adds written as such fuse; only called when the processor has both.
#if defined(__AVX2__) && defined(__FMA__)
#include "runtime/math/FloatKernelsSimd.h"
#include "runtime/math/FloatKernelsVariants.h"
VEZU_DEFINE_FLOAT_KERNEL_VARIANT (avx2fma, xsimd::fma3<xsimd::avx2>, true)
#endif
