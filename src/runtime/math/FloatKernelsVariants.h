// Private: the per-variant entry points behind FloatKernels.
#pragma once

#include "runtime/math/FloatKernels.h"

namespace vezu::floatkernels
{

// Gives every variant the same four signatures, so code choosing between them only has to change
// the namespace. A signature changed here has to change in the defining macros too, or calls to
// the declared function will not link.
#define VEZU_DECLARE_FLOAT_KERNEL_VARIANT(ns)                                                                          \
    namespace ns                                                                                                       \
    {                                                                                                                  \
    void log2Normalised (float* values, int count) noexcept;                                                           \
    void exp2 (float* values, int count) noexcept;                                                                     \
    void mapFrom0To1 (float* values, int count, FloatKernels::Range range, float skew) noexcept;                       \
    void tanh (float* values, int count) noexcept;                                                                     \
    }

// These expand to plain declarations without vector types, so a file including this header needs
// no instruction-set flags of its own.
VEZU_DECLARE_FLOAT_KERNEL_VARIANT (scalar)
VEZU_DECLARE_FLOAT_KERNEL_VARIANT (sse2)
VEZU_DECLARE_FLOAT_KERNEL_VARIANT (sse41)
VEZU_DECLARE_FLOAT_KERNEL_VARIANT (avx)
VEZU_DECLARE_FLOAT_KERNEL_VARIANT (avx2fma)

#undef VEZU_DECLARE_FLOAT_KERNEL_VARIANT

// The tanh of the Avx512 variant, in 16 lanes.
namespace avx512
{
// Declared by hand because the macro would also declare the three other kernels in this namespace.
void tanh (float* values, int count) noexcept;
}

} // namespace vezu::floatkernels
