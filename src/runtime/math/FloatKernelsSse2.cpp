// The 128-bit variant without SSE4.1: SSE2, SSE3 and SSSE3 processors.
#if defined(__SSE2__)
#include "runtime/math/FloatKernelsSimd.h"
#include "runtime/math/FloatKernelsVariants.h"
VEZU_DEFINE_FLOAT_KERNEL_VARIANT (sse2, xsimd::sse2, false)
#endif
