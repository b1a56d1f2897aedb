// The 128-bit variant with hardware rounding and blend (SSE4.1 and SSE4.2). Built with -msse4.1.
#if defined(__SSE4_1__)
#include "runtime/math/FloatKernelsSimd.h"
#include "runtime/math/FloatKernelsVariants.h"
VEZU_DEFINE_FLOAT_KERNEL_VARIANT (sse41, xsimd::sse4_1, false)
#endif
