// The 256-bit variant. Built with -mavx; only called when the processor reports AVX.
#if defined(__AVX__)
#include "runtime/math/FloatKernelsSimd.h"
#include "runtime/math/FloatKernelsVariants.h"
VEZU_DEFINE_FLOAT_KERNEL_VARIANT (avx, xsimd::avx, false)
#endif
