#include "runtime/math/ProcessorFeatures.h"

namespace vezu::processor
{

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
bool hasSse41() noexcept
{
    static const bool has = __builtin_cpu_supports ("sse4.1");
    return has;
}

bool hasAvx() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx");
    return has;
}

bool hasAvx2Fma() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return has;
}

bool hasAvx512() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx512f");
    return has;
}

bool hasAvx512Dq() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq");
    return has;
}
#else
bool hasSse41() noexcept
{
    return false;
}
bool hasAvx() noexcept
{
    return false;
}
bool hasAvx2Fma() noexcept
{
    return false;
}
bool hasAvx512() noexcept
{
    return false;
}
bool hasAvx512Dq() noexcept
{
    return false;
}
#endif

} // namespace vezu::processor
